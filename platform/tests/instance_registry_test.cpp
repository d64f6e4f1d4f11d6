#include "platform/instance_registry.h"
#include "platform/single_instance.h"
#include "testing/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kvl;
using R = InstanceRegistry::Result;

namespace {

QString unique_program(const char* what)
{
    return QStringLiteral("kvl-reg-%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

const QString kDesigner = QStringLiteral("Ravipad-Designer");

// The probe shares this process's instance scope.
std::unique_ptr<QProcess> start_probe(const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KVL_INSTANCE_SCOPE"), QString::fromUtf8(qgetenv("KVL_INSTANCE_SCOPE")));
    auto p = test::start_program(test::helper_program(QStringLiteral("kvl_single_instance_probe")), args, {}, env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    return p;
}

QByteArray next_line(QProcess& p)
{
    test::wait_until([&] { return p.canReadLine() || p.state() == QProcess::NotRunning; });
    return p.readLine().trimmed();
}

} // namespace

TEST(InstanceRegistry, ACaptionShownElsewhereRefusesTheStart)
{
    const QString program = unique_program("inproc");
    InstanceRegistry first(program);
    ASSERT_EQ(first.register_unless(kDesigner, kDesigner), R::Registered);
    {
        InstanceRegistry second(program);
        EXPECT_EQ(second.register_unless(kDesigner, QStringLiteral("  ravipad-designer ")), R::Refused);
        EXPECT_FALSE(second.registered());
    }
    // Once the first shows a project, another may start.
    ASSERT_TRUE(first.update_caption(QStringLiteral("Ravipad-Designer  [Haus]")));
    InstanceRegistry third(program);
    EXPECT_EQ(third.register_unless(kDesigner, kDesigner), R::Registered);
    EXPECT_EQ(third.other_captions(), QStringList{QStringLiteral("Ravipad-Designer  [Haus]")});
    EXPECT_EQ(first.live_captions().size(), 2);
    // The third shows no project: a fourth is refused, until its caption only holds the text.
    InstanceRegistry fourth(program);
    EXPECT_EQ(fourth.register_unless(kDesigner, kDesigner), R::Refused);
    ASSERT_TRUE(third.update_caption(QStringLiteral("Ravipad-Designer  [Ravipad-Designer]")));
    EXPECT_EQ(fourth.register_unless(kDesigner, kDesigner), R::Registered);
}

TEST(InstanceRegistry, EndedInstancesDropOutAlsoAfterACrash)
{
    const QByteArray old = qgetenv("KVL_INSTANCE_SCOPE");
    qputenv("KVL_INSTANCE_SCOPE", "registry-procs");
    const QString program = unique_program("procs");
    auto probe = start_probe({QStringLiteral("--registry"), program, kDesigner});
    ASSERT_EQ(next_line(*probe), QByteArray("registered"));
    InstanceRegistry here(program);
    EXPECT_EQ(here.register_unless(kDesigner, kDesigner), R::Refused);

    // A caption change of the other process counts at once.
    probe->write("caption Ravipad-Designer  [Demo]\n");
    ASSERT_EQ(next_line(*probe), QByteArray("updated"));
    EXPECT_EQ(here.other_captions(), QStringList{QStringLiteral("Ravipad-Designer  [Demo]")});
    probe->write("caption Ravipad-Designer\n");
    ASSERT_EQ(next_line(*probe), QByteArray("updated"));

    probe->kill(); // no chance to clean up
    ASSERT_TRUE(probe->waitForFinished(5000));
    EXPECT_EQ(here.register_unless(kDesigner, kDesigner), R::Registered);
    EXPECT_EQ(QDir(InstanceRegistry::folder(program)).entryList({QStringLiteral("*.entry")}, QDir::Files).size(), 1);
    qputenv("KVL_INSTANCE_SCOPE", old);
}

TEST(InstanceRegistry, ScopesSeparateRegistries)
{
    const QString program = unique_program("scope");
    const QByteArray old = qgetenv("KVL_INSTANCE_SCOPE");
    qputenv("KVL_INSTANCE_SCOPE", "eins");
    InstanceRegistry a(program);
    ASSERT_EQ(a.register_unless(kDesigner, kDesigner), R::Registered);
    qputenv("KVL_INSTANCE_SCOPE", "zwei");
    InstanceRegistry b(program);
    EXPECT_EQ(b.register_unless(kDesigner, kDesigner), R::Registered);
    qputenv("KVL_INSTANCE_SCOPE", old);
    EXPECT_NE(InstanceRegistry::folder(program), QString());
}

TEST(SingleInstance, AnotherProgramAsksTheOwnerToShowItself)
{
    const QByteArray old = qgetenv("KVL_INSTANCE_SCOPE");
    qputenv("KVL_INSTANCE_SCOPE", "registry-raise");
    const QString program = unique_program("raise");
    auto owner = start_probe({program});
    ASSERT_EQ(next_line(*owner), QByteArray("owner"));
    EXPECT_TRUE(SingleInstance::request_raise(program));
    EXPECT_EQ(next_line(*owner), QByteArray("raise"));
    owner->write("quit\n");
    ASSERT_TRUE(owner->waitForFinished(5000));
    EXPECT_FALSE(SingleInstance::request_raise(program)); // nobody answers
    qputenv("KVL_INSTANCE_SCOPE", old);
}
