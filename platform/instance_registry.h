#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

namespace kvl {

// A per-user registry of the running instances of a program and their window captions,
// for programs that may run several times as long as no other instance shows a
// certain caption. One lock guards check and registration; an instance that ended
// (also by a crash) drops out, because its entry is only valid while the process
// holds the entry file's lock. KVL_INSTANCE_SCOPE narrows the registry like the
// single-instance guard.
class InstanceRegistry : public QObject {
    Q_OBJECT
public:
    explicit InstanceRegistry(const QString& program, QObject* parent = nullptr);
    ~InstanceRegistry() override;

    enum class Result { Registered,
                        Refused,       // another live instance shows the refused caption
                        Unavailable }; // the registry folder or its lock cannot be used
    // Under the registry lock: when no other live instance shows `refused_caption`
    // (blanks trimmed, case ignored), registers this instance with `caption`.
    Result register_unless(const QString& caption, const QString& refused_caption);
    bool registered() const { return fd_ >= 0; }
    // Replaces the caption of this instance (after a change of the window title).
    bool update_caption(const QString& caption);
    // Captions of the other live instances.
    QStringList other_captions() const;
    // Captions of every live instance, this one included.
    QStringList live_captions() const;

    // The folder of the program's registry (per user and scope).
    static QString folder(const QString& program);

private:
    QStringList captions(bool include_self) const;

    QString folder_;
    QString entry_;
    int fd_ = -1;
};

} // namespace kvl
