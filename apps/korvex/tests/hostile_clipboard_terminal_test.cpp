// The studio as the program puts it together on a desktop of its own, where another program owning
// the clipboard offers 150,000 formats: Ctrl+V and the right click's menu in the terminal's text
// area and its command line never keep the window thread away more than 200 ms; each paste is
// refused with the reason and the menus' paste stays disabled.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include "apps/korvex/tests/korvex_fixture.h"
#include "apps/pandrel/tests/private_desktop.h"
#include "common/ui/prompt.h"
#include "studio/link/device_link.h"
#include "studio/link/ui/link_windows.h"
#include "studio/link/ui/terminal_window.h"

using namespace kvl;
using kvl::test::wait_until;

namespace {

class ClipboardTerminalSessions : public KorvexFixture {
protected:
    void SetUp() override
    {
        if (!test::on_private_desktop())
            GTEST_SKIP() << "runs on a private desktop (HostileClipboardTerminal)";
        KorvexFixture::SetUp();
        responder = std::make_shared<ScriptedResponder>();
        PromptService::install_responder(responder);
    }
    void TearDown() override
    {
        PromptService::install_responder(nullptr);
        test::stop_program(owner);
        KorvexFixture::TearDown();
    }
    // The paste of the edit menu a right click on `target` opened, once the clipboard answered.
    bool menu_offers_paste(QWidget* target)
    {
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &click);
        QMenu* menu = nullptr;
        QAction* paste = nullptr;
        EXPECT_TRUE(wait_until([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && m->objectName() == QLatin1String("qt_edit_menu"))
                    menu = m;
            paste = menu ? menu->findChild<QAction*>(QStringLiteral("kvl_paste")) : nullptr;
            return paste && paste->property("kvl_answered").toBool();
        }, 10000)) << "no edit menu, or its paste never answered";
        const bool offered = paste && paste->isEnabled();
        if (menu)
            menu->close();
        return offered;
    }
    // Ctrl+V on `target` is refused with the reason.
    void paste_refused(QWidget* target)
    {
        responder->expect_message(QStringLiteral("zu viele Formate"));
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(wait_until([&] { return responder->all_used(); }, 10000)) << responder->unused().toStdString();
    }

    QProcess owner;
    std::shared_ptr<ScriptedResponder> responder;
};

} // namespace

TEST_F(ClipboardTerminalSessions, TheTerminalNeverWaitsForTheOwner)
{
    ASSERT_TRUE(start({}));
    owner.start(QStringLiteral(KVL_CLIPBOARD_OWNER), {QStringLiteral("formats"), QStringLiteral("150000")});
    ASSERT_TRUE(wait_until([&] { return owner.canReadLine() || owner.state() == QProcess::NotRunning; }, 60000));
    ASSERT_EQ(owner.readLine().trimmed(), "owning");
    w()->mnu_Extras_Terminal()->trigger();
    KVL_Studio_Terminal* terminal = LinkWindows::of(*program->link()).terminal();
    ASSERT_NE(terminal, nullptr);
    qint64 longest = 0;
    {
        const test::WindowThreadGaps gaps;
        QPlainTextEdit* pane = terminal->Terminal_Text();
        const QString before = pane->toPlainText();
        paste_refused(pane);
        EXPECT_FALSE(menu_offers_paste(pane->viewport()));
        paste_refused(terminal->EingabeKommando());
        EXPECT_FALSE(menu_offers_paste(terminal->EingabeKommando()));
        EXPECT_EQ(pane->toPlainText(), before);
        EXPECT_TRUE(terminal->EingabeKommando()->currentText().isEmpty());
        longest = gaps.longest();
    }
    std::printf("window thread away at most %lld ms (waits for a processor left out)\n", static_cast<long long>(longest));
    EXPECT_LE(longest, 200);
}

class HostileClipboardTerminal : public ::testing::Test { };

TEST_F(HostileClipboardTerminal, OnAPrivateDesktop)
{
    test::PrivateDesktop desktop;
    if (!desktop.ready())
        GTEST_SKIP() << desktop.missing().toStdString();
    const test::PrivateDesktop::Session s =
        desktop.run_session(QStringLiteral("ClipboardTerminalSessions.TheTerminalNeverWaitsForTheOwner"));
    EXPECT_TRUE(s.passed()) << s.output.toStdString();
}
