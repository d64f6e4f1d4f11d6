#pragma once
// A panel project in a temporary folder, opened in a designer state, with pages, elements and
// generated bitmaps.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/utilities.h"
#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"
#include "designer/core/panel_project.h"
#include "testing/test_support.h"

namespace kvl::test {

class PanelFixture {
public:
    PanelFixture()
    {
        folder = dir.path();
        record.Name = QStringLiteral("Fixture");
        record.Tag = QStringLiteral("RVP_");
        record.DevNr = 130;
        record.ServerIP = QStringLiteral("192.168.1.5");
        record.ServerPort = 8010;
        record.PanelIP = QStringLiteral("192.168.1.77");
        record.DefaultStyle = -1;
        record.PageWidth = 800;
        record.PageHeight = 600;
        record.ResetAll = QStringLiteral("JA");
        record.blank_reserve();
        st.App_Pfad = dir.path();
        st.INI_Datei = QDir(dir.path()).filePath(QStringLiteral("KVL_Studio.INI"));
        EXPECT_TRUE(enter_project(st, folder, record));
        st.PROJEKT_Daten = record;
        EXPECT_TRUE(PROJEKT_Datei_schreiben(st.project_file(), record));
    }

    static float twips(int pixels) { return float(pixels_to_twips(pixels)); }

    // A page of kind "PA" or "PP", sizes in pixels. The unused bytes at 84 and the reserve carry a
    // pattern, so that a test sees whether a writer kept them.
    qint32 page(const QString& kind, const QString& name, int width, int height, const QColor& colour = Qt::white,
                int left = 0, int top = 0)
    {
        SEITE_Typ p = SEITE_Typ::created(0, kind, name, twips(top), twips(left), twips(height), twips(width),
                                         float(vb_from_color(colour)));
        p.bytes = QByteArray(SEITE_Typ::kSize, '\0');
        for (int i = 84; i < 88; ++i)
            p.bytes[i] = char(0xA5);
        for (int i = 1632; i < 1678; ++i)
            p.bytes[i] = char('a' + i % 26);
        EXPECT_TRUE(st.Dateien.append_page(p));
        return p.ID;
    }

    qint32 button(qint32 page_id, int left, int top, int width, int height, int z_order = 1, int state = 0)
    {
        TASTE_Typ b = TASTE_Typ::created(0, page_id, QStringLiteral("Taste"), twips(top), twips(left));
        b.Width = twips(width);
        b.Height = twips(height);
        b.ZOrder = qint16(z_order);
        b.State = qint16(state);
        EXPECT_TRUE(st.Dateien.append_button(b));
        return b.ID;
    }

    qint32 slider(qint32 page_id, const QString& orientation, int left, int top, int width, int height, int value = 0)
    {
        REGLER_Typ r = REGLER_Typ::created(0, qint16(page_id), orientation, QStringLiteral("Regler"), twips(top), twips(left));
        r.Width = twips(width);
        r.Height = twips(height);
        r.Value = qint16(value);
        EXPECT_TRUE(st.Dateien.append_slider(r));
        return r.ID;
    }

    void delete_page(qint32 id)
    {
        SEITE_Typ p = *st.Dateien.read_page(id);
        p.Deleted = 1;
        EXPECT_TRUE(st.Dateien.write_page(p));
    }

    // A bitmap of one colour in the project folder (or another folder).
    QString bitmap(const QString& name, const QSize& size, const QColor& colour, const QString& in = {}) const
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        const QString path = QDir(in.isEmpty() ? folder : in).filePath(name);
        EXPECT_TRUE(img.save(path, "BMP"));
        return path;
    }

    QByteArray page_file() const { return read_file_bytes(QDir(folder).filePath(PanelFiles::kPageFile)); }
    QByteArray project_file() const { return read_file_bytes(st.project_file()); }

    // The page file as it should be after `change` was made to page id's record.
    template <typename F>
    QByteArray page_file_with(qint32 id, F change) const
    {
        QByteArray all = page_file();
        const qsizetype at = qsizetype(id - 1) * SEITE_Typ::kSize;
        SEITE_Typ p = SEITE_Typ::read(all.mid(at, SEITE_Typ::kSize));
        change(p);
        all.replace(at, SEITE_Typ::kSize, p.write());
        return all;
    }

    QTemporaryDir dir;
    QString folder;
    PROJEKT_Typ record;
    PandrelState st;
};

} // namespace kvl::test
