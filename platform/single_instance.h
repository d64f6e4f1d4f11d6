#pragma once
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace kvl {

// Per-program, per-user single-instance guard on a local socket. The first
// instance holds the server; a second one finds it and must end. A socket left
// behind by a crashed instance is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The longest line another instance may send, its LF included.
    static constexpr qsizetype kMaxLine = 64;

    explicit SingleInstance(const QString& program, QObject* parent = nullptr);
    ~SingleInstance() override;
    // True when this is the only instance (and it now holds the guard).
    bool acquire();
    bool held() const { return server_ != nullptr; }
    // The guard's name for the program (per user, no folder). The environment
    // variable KVL_INSTANCE_SCOPE, when set, narrows the guard to that scope
    // (tests run several instances side by side).
    static QString instance_name(const QString& program);
    // Full path of the guard's socket in the user's runtime folder (its lock beside it);
    // empty when the user has no private runtime folder: the program then runs unguarded.
    static QString socket_name(const QString& program);
    // Asks the running instance of `program` to show its main window maximised and in front.
    // False when no instance answers.
    static bool request_raise(const QString& program);

Q_SIGNALS:
    // Another instance tried to start (the guard owner may raise its window).
    void second_start();
    // Another program asked for the main window (request_raise).
    void raise_requested();

private:
    QString name_;
    std::unique_ptr<QLocalServer> server_;
};

// Task_Check (common/ui/task_check.h) shows "<title> already is loaded !" (title
// "Program <Taskcheck>") when another instance holds the guard.
} // namespace kvl
