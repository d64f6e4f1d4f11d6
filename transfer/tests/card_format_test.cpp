// Formatting a card through the disk service: a stand-in service on a private bus records
// what the window asks of it.
#include <QComboBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "common/ui/prompt.h"
#include "testing/test_support.h"
#include "transfer/card_format.h"
#include "transfer/ui/card_transfer_window.h"

using namespace kvl;

namespace {

// A session bus of its own: dbus-daemon started and ended by the test.
class PrivateBus {
public:
    // Without a dbus-daemon on the machine the address stays empty, ok() is false and the
    // fixture's open() fails before a window is made.
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        // The daemon writes its address to standard output, where the constructor reads it, and by
        // not forking it remains the child process that the destructor can end.
        process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--print-address"), QStringLiteral("--nofork")});
        // Watching for an early exit as well keeps a daemon that fails to start from using up the
        // whole waiting time.
        test::wait_until([&] { return process_.canReadLine() || process_.state() == QProcess::NotRunning; }, 10000);
        if (process_.canReadLine())
            address_ = QString::fromUtf8(process_.readLine().trimmed());
    }
    ~PrivateBus()
    {
        // The named connections are dropped while the daemon still runs; Qt would otherwise keep
        // them in its process-wide table beyond the life of this bus.
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
        if (process_.state() != QProcess::NotRunning)
            test::stop_program(process_);
    }
    bool ok() const { return !address_.isEmpty(); }
    QDBusConnection connect()
    {
        // Qt hands back the existing connection when a name is already in use, so the counter is
        // static and runs on over several buses: a later fixture must not get a connection to an
        // earlier daemon.
        static int n = 0;
        names_ << QStringLiteral("kvl-test-bus-%1").arg(++n);
        return QDBusConnection::connectToBus(address_, names_.last());
    }

private:
    QProcess process_;
    QString address_;
    QStringList names_;
};

// The object that ResolveDevice names for the device; the unmount, format and mount calls are
// expected on this path.
const QString kBlock = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdz1");

// The disk service as far as formatting goes: each call is recorded and answered, or answered
// with the error set for its method.
class DiskServiceStandIn : public QDBusVirtualObject {
public:
    QMap<QString, QPair<QString, QString>> errors; // method -> error name, text
    bool knows_device = true;
    // The answer to Mount, which the window is expected to take as its new folder.
    QString mount_point;

    // Hands out a copy made under the lock, so a test can compare the list even while
    // handleMessage is adding to it.
    QStringList calls() const
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override
    {
        // Only the last part of the interface is kept: Format on org.freedesktop.UDisks2.Block is
        // recorded as "Block.Format", then the object path, then "vfat" as the first argument.
        QString call = m.interface().section(QLatin1Char('.'), -1) + QLatin1Char('.') + m.member() + QLatin1Char(' ') + m.path();
        const QVariantList args = m.arguments();
        // A D-Bus dictionary arrives still packed in a QDBusArgument and has to be cast before its
        // "path" entry can be read.
        if (m.member() == QLatin1String("ResolveDevice") && !args.isEmpty())
            call += QStringLiteral(" path=") +
                    qdbus_cast<QVariantMap>(args[0].value<QDBusArgument>()).value(QStringLiteral("path")).toString();
        if (m.member() == QLatin1String("Format") && !args.isEmpty())
            call += QLatin1Char(' ') + args[0].toString();
        {
            QMutexLocker lock(&mutex_);
            // Recording comes before the answer is chosen, so a call that is refused also appears
            // in the list.
            calls_ << call;
        }
        QDBusMessage reply;
        // An error set for the method takes precedence over its normal answer, including the one
        // knows_device selects for ResolveDevice.
        if (errors.contains(m.member()))
            reply = m.createErrorReply(errors[m.member()].first, errors[m.member()].second);
        else if (m.member() == QLatin1String("ResolveDevice"))
            reply = m.createReply(QVariant::fromValue(knows_device ? QList<QDBusObjectPath>{QDBusObjectPath(kBlock)}
                                                                   : QList<QDBusObjectPath>{}));
        else if (m.member() == QLatin1String("Mount"))
            reply = m.createReply(mount_point);
        else
            reply = m.createReply();
        c.send(reply);
        // True tells Qt that the message has been dealt with; with false it would send an error
        // reply of its own.
        return true;
    }

private:
    mutable QMutex mutex_;
    QStringList calls_;
};

// Members are destroyed in reverse order, so the window goes first, while the service, the bus and
// the folders it works with still exist.
struct FormatFixture {
    PrivateBus bus;
    DiskServiceStandIn service;
    QTemporaryDir project, card, remounted;
    test::ProgramFolder pf;
    QString card_folder;
    std::unique_ptr<KVL_Studio_TransferHDD> window;

    // The window on the chosen removable volume; `with_service` puts the stand-in on the bus.
    bool open(bool with_service)
    {
        if (!bus.ok() || !pf.ok())
            return false;
        if (with_service) {
            // Service and window get separate connections, so the calls travel through the daemon
            // as they would between two programs.
            QDBusConnection s = bus.connect();
            // SubPath sends everything below the registered path to the one virtual object, both
            // the Manager and the block device. The name is taken before the window receives its
            // connection, so the service can already be found.
            if (!s.registerService(QStringLiteral("org.freedesktop.UDisks2")) ||
                !s.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks2"), &service, QDBusConnection::SubPath))
                return false;
        }
        // A folder different from the card's own, so a test can tell the new mount point from the
        // old one.
        service.mount_point = remounted.path();
        card_folder = card.path();
        window = std::make_unique<KVL_Studio_TransferHDD>(12, project.path(), QStringList{}, card_folder, pf.ini_file());
        // Position 0 is a fixed volume and position 1 the removable one with a device path; the
        // choice of position 1 further down is what brings up the format button.
        window->set_volumes({{QStringLiteral("/"), QStringLiteral("/"), false},
                             {card.path(), QStringLiteral("KARTE"), true, QStringLiteral("/dev/sdz1")}});
        window->set_disk_service_bus(bus.connect());
        window->show();
        window->DriveList()->setCurrentIndex(1);
        // isVisible() is true only once the window itself is shown, which is why show() comes
        // earlier.
        return window->Win_FORMAT()->isVisible();
    }
};

// Only a part of the question: the full text also names the volume and gives the advice about FAT.
const QString kQuestion = QStringLiteral("jetzt als FAT formatieren ?");
// These four texts have the form handleMessage records, so the call lists can be compared
// directly.
const QString kResolve = QStringLiteral("Manager.ResolveDevice /org/freedesktop/UDisks2/Manager path=/dev/sdz1");
const QString kUnmount = QStringLiteral("Filesystem.Unmount ") + kBlock;
const QString kFormat = QStringLiteral("Block.Format ") + kBlock + QStringLiteral(" vfat");
const QString kMount = QStringLiteral("Filesystem.Mount ") + kBlock;

} // namespace

TEST(MaintenanceCardFormat, TheDiskServiceFormatsTheChosenVolumeAsFatAfterTheQuestion)
{
    FormatFixture f;
    ASSERT_TRUE(f.open(true));
    {
        // The inner block ends the first responder before the second round installs its own.
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_question(kQuestion, QMessageBox::No);
        ScopedResponder guard(script);
        QTest::mouseClick(f.window->Win_FORMAT(), Qt::LeftButton);
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
        ASSERT_FALSE(script->seen().isEmpty());
        EXPECT_TRUE(script->seen()[0].text.contains(QStringLiteral("CompactFlash-Karten für Kavelo nur im -FAT- Format formatieren")));
        EXPECT_TRUE(script->seen()[0].text.contains(QStringLiteral("KARTE (/dev/sdz1)")));
    }
    EXPECT_FALSE(f.window->formatting());
    EXPECT_TRUE(f.service.calls().isEmpty()) << "No formats nothing";

    auto script = std::make_shared<ScriptedResponder>();
    script->expect_question(kQuestion, QMessageBox::Yes).expect_message(QStringLiteral("Formatieren (FAT) abgeschlossen !"));
    ScopedResponder guard(script);
    QTest::mouseClick(f.window->Win_FORMAT(), Qt::LeftButton);
    // The click returns while the work is still under way; until it ends, neither a second format
    // nor a transfer may be started on the volume.
    EXPECT_TRUE(f.window->formatting());
    EXPECT_FALSE(f.window->Win_FORMAT()->isEnabled());
    EXPECT_FALSE(f.window->TransferStarten()->isEnabled());
    ASSERT_TRUE(test::wait_until([&] { return !f.window->formatting(); }));
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    // The order matters: the device is looked up first, unmounted before it is formatted, and
    // mounted again only afterwards.
    EXPECT_EQ(f.service.calls(), (QStringList{kResolve, kUnmount, kFormat, kMount}));
    ASSERT_EQ(script->seen().size(), 2);
    EXPECT_TRUE(script->seen()[1].text.contains(f.remounted.path()));
    EXPECT_EQ(f.window->folder(), QDir::cleanPath(f.remounted.path())) << "the volume where it was mounted again";
    EXPECT_TRUE(f.window->Win_FORMAT()->isEnabled());
    EXPECT_TRUE(f.window->TransferStarten()->isEnabled());
}

TEST(MaintenanceCardFormat, TheServicesAnswerIsReported)
{
    const QString failed = QStringLiteral("org.freedesktop.UDisks2.Error.Failed");
    const struct {
        // An empty method plants no error; that row fails through knows_device instead, which
        // makes ResolveDevice return an empty list.
        const char* method;
        QString error;
        const char* text;
        bool knows_device;
        const char* message;
        // Shows where the sequence must stop: a refused Format is the last call, so no Mount
        // follows it.
        QStringList calls;
    } cases[] = {
        {"Format", failed, "Error formatting: wipefs failed", true, "Error formatting: wipefs failed",
         {kResolve, kUnmount, kFormat}},
        {"Unmount", failed, "target is busy", true, "target is busy", {kResolve, kUnmount}},
        // Not mounted (any more) is no reason to stop.
        {"Unmount", QStringLiteral("org.freedesktop.UDisks2.Error.NotMounted"), "not mounted", true,
         "Formatieren (FAT) abgeschlossen !", {kResolve, kUnmount, kFormat, kMount}},
        {"", QString(), "", false, "nicht bekannt", {kResolve}},
        {"ResolveDevice", QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), "not allowed", true,
         "not allowed", {kResolve}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Each row gets its own bus, service and window, so errors and recorded calls cannot carry
        // over from the row before.
        FormatFixture f;
        if (*c.method)
            f.service.errors[QLatin1String(c.method)] = {c.error, QLatin1String(c.text)};
        f.service.knows_device = c.knows_device;
        ASSERT_TRUE(f.open(true));
        auto script = std::make_shared<ScriptedResponder>();
        script->expect_question(kQuestion, QMessageBox::Yes).expect_message(QLatin1String(c.message));
        ScopedResponder guard(script);
        QTest::mouseClick(f.window->Win_FORMAT(), Qt::LeftButton);
        ASSERT_TRUE(test::wait_until([&] { return !f.window->formatting(); }));
        EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
        EXPECT_EQ(f.service.calls(), c.calls);
        // The button has to come back after a failure too, so that the user can try again.
        EXPECT_TRUE(f.window->Win_FORMAT()->isEnabled());
    }
}

TEST(MaintenanceCardFormat, WithoutADiskServiceTheMessageSaysHowToFormat)
{
    FormatFixture f;
    ASSERT_TRUE(f.open(false));
    auto script = std::make_shared<ScriptedResponder>();
    // The script holds no question, only this message: with nobody to do the formatting the user
    // is not asked to confirm it.
    script->expect_message(QStringLiteral("mit den Werkzeugen des Systems formatiert"));
    ScopedResponder guard(script);
    QTest::mouseClick(f.window->Win_FORMAT(), Qt::LeftButton);
    EXPECT_TRUE(script->all_used()) << script->unused().toStdString();
    EXPECT_FALSE(f.window->formatting());
    // The model alone: no service, nothing to ask.
    CardFormatter model(f.bus.connect());
    // The bus itself works here, but nobody owns the service name on it; the next formatter is
    // given a connection name that was never connected. Both must count as unavailable.
    EXPECT_FALSE(model.available());
    CardFormatter disconnected(QDBusConnection(QStringLiteral("kvl-no-such-bus")));
    EXPECT_FALSE(disconnected.available());
}
