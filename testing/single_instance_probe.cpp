// Holds the single-instance guard of a program name for the tests:
//   kvl_single_instance_probe <program>
// prints "owner" and waits (printing "second_start" for each refused start)
// until "quit" arrives on stdin, or prints "refused" and exits with 3.
//   kvl_single_instance_probe --registry <program> <caption>
// registers the caption in the program's instance registry unless another instance shows
// "Ravipad-Designer"; prints "registered" and waits for "quit" (a line "caption <text>"
// replaces the caption, answered by "updated"), or prints "refused" and exits with 3.
#include "platform/instance_registry.h"
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
void say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    std::unique_ptr<kvl::SingleInstance> guard;
    std::unique_ptr<kvl::InstanceRegistry> registry;
    if (QByteArray(argv[1]) == "--registry") {
        if (argc < 4)
            return 2;
        registry = std::make_unique<kvl::InstanceRegistry>(QString::fromLocal8Bit(argv[2]));
        if (registry->register_unless(QString::fromLocal8Bit(argv[3]), QStringLiteral("Ravipad-Designer")) != kvl::InstanceRegistry::Result::Registered) {
            say("refused");
            return 3;
        }
        say("registered");
    } else {
        guard = std::make_unique<kvl::SingleInstance>(QString::fromLocal8Bit(argv[1]));
        if (!guard->acquire()) {
            say("refused");
            return 3;
        }
        QObject::connect(guard.get(), &kvl::SingleInstance::second_start, [] { say("second_start"); });
        QObject::connect(guard.get(), &kvl::SingleInstance::raise_requested, [] { say("raise"); });
        say("owner");
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buf, int(n));
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(nl).trimmed();
            pending.remove(0, nl + 1);
            if (line == "quit")
                app.quit();
            else if (line.startsWith("caption ") && registry) {
                registry->update_caption(QString::fromUtf8(line.mid(8)));
                say("updated");
            }
        }
    });
    return app.exec();
}
