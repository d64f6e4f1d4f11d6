// Settings the programs read at start and the FTP window at its opening: the FTP login preset
// and the FTP time limit of KVL_Studio.INI (ftp_login_settings, ftp_idle_limit_ms), the standalone QW_WSFTP.INI (FTP_Initial), and the
// instance registry's entries of the other running instances.
#include "common/ini_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/instance_registry.h"
#include "transfer/ftp_session.h"
#include "transfer/ftp_window_setup.h"
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

QString ini_of(const QString& name, const QByteArray& text)
{
    const QString path = fuzz::scratch_file(name, text);
    ini_forget(path);
    return path;
}

void ftp_settings(Input& in)
{
    const QString studio = ini_of(QStringLiteral("KVL_Studio.INI"), in.field());
    const FtpLogin login = ftp_login_settings(studio);
    check(!login.user.isEmpty() && !login.password.isEmpty());
    // The time limit of every FTP wait: above 0, at most a day.
    const int limit = ftp_idle_limit_ms(studio);
    check(limit > 0 && limit <= 24 * 3600 * 1000);
    FtpWindowMembers m;
    QString user;
    FTP_Initial(ini_of(QStringLiteral("QW_WSFTP.INI"), in.rest()), m, user);
}

// Entry files of other instances, some held (live) and some not (ended), then a registration
// against one of their captions.
void registry(Input& in)
{
    static const bool scoped = [] {
        qputenv("KVL_INSTANCE_SCOPE", QByteArray("fuzz-") + QByteArray::number(qint64(::getpid())));
        return true;
    }();
    check(scoped);
    const QString program = QStringLiteral("kvl_fuzz");
    const QString folder = InstanceRegistry::folder(program);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::vector<int> held;
    QStringList live;
    const int entries = in.byte() % 5;
    for (int i = 0; i < entries; ++i) {
        const bool hold = in.byte() & 1;
        const QByteArray caption = in.field();
        const QString path = QDir(folder).filePath(QStringLiteral("%1.entry").arg(i));
        QFile f(path);
        check(f.open(QIODevice::WriteOnly) && f.write(caption) == caption.size());
        f.close();
        if (hold) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
            check(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0);
            held.push_back(fd);
            live << QString::fromUtf8(caption);
        }
    }
    const QString refused = QString::fromUtf8(in.field());
    {
        InstanceRegistry reg(program);
        bool taken = false;
        for (const QString& c : live)
            taken = taken || c.trimmed().toUpper() == refused.trimmed().toUpper();
        const InstanceRegistry::Result r = reg.register_unless(QString::fromUtf8(in.field()), refused);
        check(r != InstanceRegistry::Result::Registered || !taken);
        check(r != InstanceRegistry::Result::Refused || taken);
        QStringList others = reg.other_captions();
        others.sort();
        live.sort();
        check(others == live);
        check(reg.live_captions().size() == live.size() + (reg.registered() ? 1 : 0));
    }
    for (const int fd : held)
        ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    if (in.byte() & 1)
        registry(in);
    else
        ftp_settings(in);
    return 0;
}
