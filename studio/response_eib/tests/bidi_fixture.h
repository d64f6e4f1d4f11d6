/*
 * Builds the environment the response editor's tests share: a temporary folder tree, the print and
 * link settings, one DeviceLink and one ResponseEibContext made from them. SetUp has to finish
 * before a window is made, since windows take the context by dereferencing ctx_. Tests go on
 * changing params_, print_ and folders_ after SetUp and expect the link and the windows to act on
 * the new values. Message boxes and file dialogs are answered through one responder, created on
 * the first call of script().
 */
#pragma once
// A project folder, an RS-232 library folder, a device link and the context of the response
// editor's tests.
#include "common/ui/prompt.h"
#include "studio/link/device_link.h"
#include "studio/response_eib/rin_file.h"
#include "studio/response_eib/ui/bidi_main_form.h"
#include "studio/response_eib/ui/response_context.h"
#include "testing/test_support.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace kvl::test {

class BidiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here ends SetUp, and googletest then skips the test body, so no test
        // runs without its folders.
        ASSERT_TRUE(dir_.isValid());
        folders_.Projekt_Ordner = dir_.filePath(QStringLiteral("Projekte/Haus"));
        folders_.RSC = dir_.filePath(QStringLiteral("Bibliothek/RSC"));
        for (const QString& f : {folders_.Projekt_Ordner, folders_.RSC})
            ASSERT_TRUE(QDir().mkpath(f));
        print_.Drucker = 0;
        print_.Pdf_Datei = dir_.filePath(QStringLiteral("out.pdf"));
        params_.Selektion = 2;
        params_.IP_Addr = QStringLiteral("127.0.0.1");
        link_ = std::make_unique<DeviceLink>(params_, dir_.filePath(QStringLiteral("KVL_Studio.INI")));
        // The timers stay stopped so that nothing runs by itself; tests that talk to a controller
        // switch them on before connecting.
        link_->set_timers_running(false);
        ctx_ = std::make_unique<ResponseEibContext>(ResponseEibContext{folders_, print_, link_.get(), nullptr, nullptr});
    }

    // Runs after the test body's locals are gone, so a window destroyed at the end of a test still
    // finds the responder.
    void TearDown() override { guard_.reset(); }

    // A scripted responder for the rest of the test.
    ScriptedResponder& script()
    {
        // Later calls return the same object, so expectations add up over the whole test.
        if (!responder_) {
            responder_ = std::make_shared<ScriptedResponder>();
            guard_ = std::make_unique<ScopedResponder>(responder_);
        }
        return *responder_;
    }

    QString project(const QString& name) const { return QDir(folders_.Projekt_Ordner).filePath(name); }
    QString library(const QString& name) const { return QDir(folders_.RSC).filePath(name); }

    // A window for device 12, port 3 (row limit 10 unless given).
    std::unique_ptr<BIDI_MainForm> window(qint16 limit = 10)
    {
        return std::make_unique<BIDI_MainForm>(*ctx_, 12, 3, limit);
    }

    // A row with a level-1 analysis.
    static RinRow named_row(const QString& name, const QString& command = QStringLiteral("HALLO~"))
    {
        RinRow r;
        r[1] = name;
        r[3] = command;
        r[4] = QStringLiteral("06");
        r[5] = QStringLiteral("1");
        r[6] = QStringLiteral("0");
        r[9] = QStringLiteral("0");
        r[23] = QStringLiteral("0");
        r[24] = QStringLiteral("0");
        r.marker = RinMarker::Single;
        return r;
    }

    // A response-table file with rows named "Zeile 1" .. "Zeile n".
    QString write_table(const QString& path, int rows, const QString& maker = QStringLiteral("Acme"))
    {
        std::vector<RinRow> r;
        for (int i = 1; i <= rows; ++i)
            r.push_back(named_row(QStringLiteral("Zeile %1").arg(i), QStringLiteral("MACRO [12] %1~").arg(i)));
        const PortHeaderTexts t{maker, QStringLiteral("RS-232"), QStringLiteral("AV 1"), QStringLiteral("Info"),
                                QStringLiteral("Audio")};
        // EXPECT, because ASSERT needs a function returning void; the path is returned even when
        // the write failed.
        EXPECT_TRUE(RIN_Datei_speichern(path, t, r).ok());
        return path;
    }

    // Shows a window and makes it active, so that keys and focus work offscreen.
    static void activate(QWidget& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    static void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(w, k, m); }

    // Members are destroyed in reverse order: context, link and settings go before the folder is
    // removed.
    QTemporaryDir dir_;
    Programm_Pfade folders_;
    Druck_Einstellungen print_;
    Schnittstellen_Parameter params_;
    std::unique_ptr<DeviceLink> link_;
    std::unique_ptr<ResponseEibContext> ctx_;

private:
    std::shared_ptr<ScriptedResponder> responder_;
    std::unique_ptr<ScopedResponder> guard_;
};

} // namespace kvl::test
