#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace kvl {

// Formats a volume with a FAT file system through the desktop's disk service (UDisks2 over
// D-Bus), as file managers do: no root needed; the service asks for permission where its
// rules want it. Steps: find the device's object, unmount, format, mount again.
class CardFormatter : public QObject {
    Q_OBJECT
public:
    // The service on `bus`: the system bus on a desktop, a private bus in tests.
    explicit CardFormatter(const QDBusConnection& bus, QObject* parent = nullptr);

    // The disk service runs on the bus or the bus can start it.
    bool available() const;
    // Starts formatting a block device (/dev/sdb1); false when a format is running.
    bool format(const QString& device);
    bool busy() const { return busy_; }

Q_SIGNALS:
    // `mount_point`: where the formatted volume was mounted again ("" when it was not).
    void finished(bool ok, const QString& reason, const QString& mount_point);

private:
    enum class Step { Resolve, Unmount, Format, Mount };
    void call(Step step, const QString& object_path, const QString& interface, const QString& method,
              const QVariantList& arguments, int timeout_ms);
    void answered(Step step, QDBusPendingCallWatcher* watcher);
    void end(bool ok, const QString& reason, const QString& mount_point = {});

    QDBusConnection bus_;
    QString object_;
    bool busy_ = false;
};

} // namespace kvl
