/*
 * Formats a block device as a chain of asynchronous D-Bus calls to UDisks2. format() sends the
 * first call and returns; each reply arrives in answered(), which sends the next step's call or
 * stops the chain through end(). The steps share object_, the service's path for the device, and
 * busy_, which admits one run at a time. The outcome is reported by the finished signal alone.
 */
#include "transfer/card_format.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace kvl {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kManager = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
constexpr int kShortTimeoutMs = 2 * 60 * 1000; // a permission question may wait for the user
constexpr int kFormatTimeoutMs = 30 * 60 * 1000;

QString error_text(const QDBusError& e)
{
    // Falls back to the error's name so that a failure does not end with an empty reason.
    return e.message().isEmpty() ? e.name() : e.message();
}

} // namespace

CardFormatter::CardFormatter(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus)
{
}

bool CardFormatter::available() const
{
    if (!bus_.isConnected() || !bus_.interface())
        return false;
    if (bus_.interface()->isServiceRegistered(kService).value())
        return true;
    // A service that is not running but can be activated counts as available, because the first
    // call to it starts it.
    return bus_.interface()->activatableServiceNames().value().contains(kService);
}

bool CardFormatter::format(const QString& device)
{
    if (busy_)
        return false;
    // Only end() clears this flag, so every path through answered() must lead to another call or
    // to end(); otherwise later format() calls would be refused.
    busy_ = true;
    object_.clear();
    call(Step::Resolve, kManager, QStringLiteral("org.freedesktop.UDisks2.Manager"), QStringLiteral("ResolveDevice"),
         {QVariantMap{{QStringLiteral("path"), device}}, QVariantMap{}}, kShortTimeoutMs);
    return true;
}

void CardFormatter::call(Step step, const QString& object_path, const QString& interface, const QString& method,
                         const QVariantList& arguments, int timeout_ms)
{
    QDBusMessage m = QDBusMessage::createMethodCall(kService, object_path, interface, method);
    m.setArguments(arguments);
    // Being a child of this object, the watcher dies with it, and no reply reaches a destroyed
    // formatter.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(m, timeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, step](QDBusPendingCallWatcher* w) {
        // Deleted later, not at once, because the watcher is still emitting its signal and
        // answered() reads the reply from it.
        w->deleteLater();
        answered(step, w);
    });
}

void CardFormatter::answered(Step step, QDBusPendingCallWatcher* watcher)
{
    const QDBusMessage reply = watcher->reply();
    // Timeouts and a lost connection arrive as error messages too, so this covers them.
    const bool failed = reply.type() != QDBusMessage::ReplyMessage;
    switch (step) {
    case Step::Resolve: {
        if (failed)
            return end(false, error_text(watcher->error()));
        const QDBusPendingReply<QList<QDBusObjectPath>> r = *watcher;
        // isError() also catches a reply with other types than a list of object paths. An empty
        // list means that the service knows no such device.
        if (r.isError() || r.value().isEmpty())
            return end(false, QStringLiteral("Der Datenträger ist dem Systemdienst nicht bekannt."));
        object_ = r.value().first().path();
        return call(Step::Unmount, object_, kFilesystem, QStringLiteral("Unmount"), {QVariantMap{}},
                    kShortTimeoutMs);
    }
    case Step::Unmount:
        // A volume that is not mounted (any more) is formatted all the same.
        if (failed && watcher->error().name() != QLatin1String("org.freedesktop.UDisks2.Error.NotMounted"))
            return end(false, error_text(watcher->error()));
        return call(Step::Format, object_, QStringLiteral("org.freedesktop.UDisks2.Block"), QStringLiteral("Format"),
                    {QStringLiteral("vfat"), QVariantMap{}}, kFormatTimeoutMs);
    case Step::Format:
        // No Mount is tried after a failed Format, so the volume stays unmounted.
        if (failed)
            return end(false, error_text(watcher->error()));
        return call(Step::Mount, object_, kFilesystem, QStringLiteral("Mount"), {QVariantMap{}}, kShortTimeoutMs);
    case Step::Mount: {
        // Formatted; a volume the service did not mount again is still formatted.
        const QDBusPendingReply<QString> r = *watcher;
        return end(true, QString(), failed || r.isError() ? QString() : r.value());
    }
    }
}

void CardFormatter::end(bool ok, const QString& reason, const QString& mount_point)
{
    // Cleared before the signal, so a slot connected to finished may start the next format
    // straight away.
    busy_ = false;
    Q_EMIT finished(ok, reason, mount_point);
}

} // namespace kvl
