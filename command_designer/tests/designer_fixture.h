/*
 * Writes the files that the designer's tests read back: catalogues, port files, macros, emails and
 * variable names, all at paths the test supplies. Each writer builds its content in memory and
 * checks the write with EXPECT_TRUE, so a failed write is reported while the test runs on. The
 * writers hold no state of their own. A last helper fills a system record without touching the
 * disk.
 */
#pragma once
// Small project folders and catalogues for the designer's tests.
#include "common/ini_file.h"
#include "common/records.h"
#include "studio/core/project_file.h"
#include "studio/events/email_file.h"
#include "studio/events/macro_file.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace kvl::testing_fixture {

// A catalogue: section n holds the port keys "1".. of device type n.
inline QString write_catalogue(const QString& folder, const QList<QStringList>& types)
{
    const QString path = QDir(folder).filePath(QStringLiteral("KVL_List.dev"));
    QByteArray text = "[DEVICES]\r\n";
    for (int t = 0; t < types.size(); ++t)
        text += QByteArray::number(t + 1) + "=TYPE" + QByteArray::number(t + 1) + "\r\n";
    for (int t = 0; t < types.size(); ++t) {
        text += "[" + QByteArray::number(t + 1) + "]\r\n";
        // An empty string still writes its line, such as "3=", so a test can put a gap between two
        // filled keys.
        for (int p = 0; p < types[t].size(); ++p)
            text += QByteArray::number(p + 1) + "=" + types[t][p].toLatin1() + "\r\n";
    }
    EXPECT_TRUE(test::write_file_bytes(path, text));
    ini_forget(path);
    return path;
}

// A 273-byte port file: header with maker, model and tag at 195, then one row per name.
inline void write_port_file(const QString& path, const QString& tag, const QString& maker, const QString& model,
                            const QStringList& rows)
{
    QList<QByteArray> records;
    RecordWriter head(273);
    // The row count takes bytes 193 and 194, which leaves the writer at 195 for the tag.
    head.text(30, maker).seek(63).text(30, model).seek(193).i16(qint16(rows.size())).text(4, tag);
    records << head.bytes();
    for (const QString& r : rows) {
        RecordWriter w(273);
        w.text(30, r).skip(2).u8(1);
        records << w.bytes();
    }
    EXPECT_TRUE(write_records_file(path, 273, records));
}

// The tag sits at 177 here, the header carries no row count, and a row holds just its name.
inline void write_eib_file(const QString& path, const QStringList& rows)
{
    QList<QByteArray> records;
    RecordWriter head(273);
    head.text(65, QStringLiteral("Haus")).text(10, QStringLiteral("1.0")).seek(177).text(4, QStringLiteral("EIB_"));
    records << head.bytes();
    for (const QString& r : rows)
        records << RecordWriter(273).text(30, r).bytes();
    EXPECT_TRUE(write_records_file(path, 273, records));
}

// Passing another tag keeps the layout the same, so a test can check how the tag affects listing.
inline void write_macro(const QString& path, const QString& name, const QString& tag = QStringLiteral("MAC_"))
{
    MAC_Header h;
    h.Name = name;
    h.Kennung = tag;
    EXPECT_TRUE(write_macro_file(path, h, {MAC_Zeile::make(QStringLiteral("a"), QStringLiteral("MACRO [12] 1~"))}));
}

inline void write_email(const QString& path, const QString& name)
{
    EmailFileContent mail;
    mail.name = name;
    mail.date = QStringLiteral("01.01.2005");
    EXPECT_TRUE(write_email_file(path, mail));
}

inline void write_variables(const QString& path, int count, const QString& stem)
{
    QList<QByteArray> records;
    // Record 2 stays blank: count 3 with stem "Temp " gives "Temp 1", "" and "Temp 3".
    for (int i = 1; i <= count; ++i)
        records << RecordWriter(60).text(60, i == 2 ? QString() : stem + QString::number(i)).bytes();
    EXPECT_TRUE(write_records_file(path, 60, records));
}

// Fields other than these four keep their SYS_Datensatz defaults.
inline SYS_Datensatz system(const QString& name, qint16 devnr, qint16 katalog_nr, bool deleted = false)
{
    SYS_Datensatz s;
    s.Name = name;
    s.DevNr = devnr;
    s.Katalog_Nr = katalog_nr;
    s.Geloescht = deleted ? 1 : 0;
    return s;
}

} // namespace kvl::testing_fixture
