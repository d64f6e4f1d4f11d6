/*
 * Starts one guard name repeatedly within a single process: while the first SingleInstance lives,
 * later Task_Check calls return nullptr and show a message, and once it is deleted a start
 * succeeds again. A ScriptedResponder stands in for the user while the refusals run.
 */
#include "common/ui/prompt.h"
#include "common/ui/task_check.h"
#include "platform/single_instance.h"
#include "platform/sound.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace kvl;

TEST(TaskCheck, SecondStartShowsTheMessageAndRefuses)
{
    // The process id keeps this guard name apart from that of a test run going on beside it.
    const QString program = QStringLiteral("kvl-taskcheck-%1").arg(QCoreApplication::applicationPid());
    SingleInstance* first = Task_Check(QStringLiteral(" Kavelo Studio"), QStringLiteral(" already is loaded !"), program);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->held());

    auto script = std::make_shared<ScriptedResponder>();
    script->expect_message(QStringLiteral("Kavelo Studio already is loaded !"))
        .expect_message(QStringLiteral("Kavelo Panel-Designer be allready loaded !"));
    {
        ScopedResponder guard(script);
        EXPECT_EQ(Task_Check(QStringLiteral(" Kavelo Studio"), QStringLiteral(" already is loaded !"), program), nullptr);
        EXPECT_EQ(Task_Check(QStringLiteral("Kavelo Panel-Designer"), kTaskCheckDesignerSuffix, program), nullptr);
    }
    // Asserted, since the lines below index the list.
    ASSERT_EQ(script->seen().size(), 2);
    EXPECT_EQ(script->seen()[0].text, QStringLiteral("Kavelo Studio already is loaded !"));
    EXPECT_EQ(script->seen()[0].title, QStringLiteral("Program <Taskcheck>"));
    EXPECT_EQ(script->seen()[0].icon, QMessageBox::Information);

    // The caller owns the guard, so this delete must precede the next start.
    delete first;
    // Released: the next start holds the guard again, without a message.
    SingleInstance* again = Task_Check(QStringLiteral("Kavelo Studio"), QStringLiteral(" already is loaded !"), program);
    EXPECT_NE(again, nullptr);
    delete again;
    set_beep_handler([] {}); // Task_Check routed beeps to the desktop
}
