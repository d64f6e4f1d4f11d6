// The designer as the program puts it together, with decoders taken over by a picture: a decoder
// is confined before its first request (no new privileges, a system-call filter, no file written,
// an empty environment, a process group of its own), so a picture that takes one over can do
// nothing but answer; the real decoder still decodes every format under its filter; an idle
// decoder that holds too much is replaced.
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLocalServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/pandrel/tests/pandrel_fixture.h"
#include "common/picture_decoders.h"
#include "designer/core/element_pictures.h"
#include "designer/core/panel_files.h"
#include "designer/core/ui/page_editor.h"
#include "testing/hostile_files.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

QString real_decoder()
{
    return QStringLiteral(KVL_PROGRAM_DIR "/kvl_picture_decoder");
}

QByteArray read_proc(qint64 pid, const char* what)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(what)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The processes alive now (not zombies) whose first argument is `program`, or whose process group
// is one of `groups`.
std::set<qint64> processes_of(const QString& program, const std::set<qint64>& groups = {})
{
    std::set<qint64> found;
    const QByteArray name = QFile::encodeName(program);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray stat = read_proc(pid, "stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 3 || fields[0] == "Z")
            continue;
        if (read_proc(pid, "cmdline").split('\0').value(0) == name || groups.count(fields[2].toLongLong()))
            found.insert(pid);
    }
    return found;
}

// Where the descriptors of these processes lead.
QStringList descriptors_of(const std::set<qint64>& pids)
{
    QStringList out;
    for (const qint64 pid : pids)
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::Files | QDir::System))
            out.append(fd.symLinkTarget());
    return out;
}

qint64 shared_memory_now()
{
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Shmem:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

std::atomic<int> signals_heard{0};

// Whether a thread of these processes lives in another mount namespace than this program.
bool in_other_mount_namespace(const std::set<qint64>& pids)
{
    const QString ours = QFileInfo(QStringLiteral("/proc/self/ns/mnt")).symLinkTarget();
    for (const qint64 pid : pids)
        for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (QFileInfo(QStringLiteral("/proc/%1/task/%2/ns/mnt").arg(pid).arg(task)).symLinkTarget() != ours)
                return true;
    return false;
}

// Whether a process is gone (reaped, not even a zombie).
bool gone(qint64 pid)
{
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Opens of one file seen from the moment watch() was called.
class OpenWatch {
public:
    OpenWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { }
    ~OpenWatch() { ::close(fd_); }
    bool watch(const QString& path)
    {
        return ::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) >= 0;
    }
    int opens()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
            for (char* at = buffer; at < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(at);
                if (e->mask & IN_OPEN)
                    ++opens_;
                at += sizeof(inotify_event) + e->len;
            }
        return opens_;
    }

private:
    int fd_;
    int opens_ = 0;
};

class HostileConfinedDecoders : public test::PandrelAssembled {
protected:
    void TearDown() override
    {
        set_picture_decoder_crash_hook(nullptr);
        set_picture_decoder_program(real_decoder());
        test::PandrelAssembled::TearDown();
    }
    // A panel project with one page of `buttons` buttons of 65 x 54 pixels; returns its file.
    QString make_project(const QString& name, int buttons)
    {
        PROJEKT_Typ p;
        PanelFiles files;
        const QString file = test::blank_panel_project(folder.projects_folder(), name, dir, p, files);
        SEITE_Typ page = SEITE_Typ::created(0, QStringLiteral("PA"), QStringLiteral("Seite 1"), 0, 0, 600 * 15, 800 * 15,
                                            0xE0E0E0);
        EXPECT_TRUE(files.append_page(page));
        page_id = page.ID;
        for (int i = 0; i < buttons; ++i) {
            TASTE_Typ t = TASTE_Typ::created(0, page.ID, QStringLiteral("Taste %1").arg(i + 1), 10 * 15,
                                             float((10 + i * 70) * 15));
            t.Width = 65 * 15;
            t.Height = 54 * 15;
            EXPECT_TRUE(files.append_button(t));
        }
        return file;
    }
    QString in_project(const QString& name) const { return QDir(dir).filePath(name); }
    // A link to the stand-in decoder that tries `act` when a picture of 13 x 13 pixels takes it over.
    QString acting(const QTemporaryDir& liars, const QString& act)
    {
        const QString liar = liars.filePath(QStringLiteral("lie-act-") + act);
        QFile::remove(liar);
        EXPECT_TRUE(QFile::link(test::helper_program(QStringLiteral("kvl_lying_picture_decoder")), liar));
        return liar;
    }
    QLabel* status() { return program->frame().Design_Progr_InfoLabel(); }
    // The picture that takes the stand-in over (13 x 13 pixels) and, where asked, an ordinary one.
    static bool write_pictures(const QString& taking, const QString& ordinary = {})
    {
        return test::write_file_bytes(taking, test::striped_picture(13, 13, "PNG"))
            && (ordinary.isEmpty() || test::write_file_bytes(ordinary, test::striped_picture(65, 54, "PNG")));
    }
    QString dir;
    qint32 page_id = 0;
};

} // namespace

// Each forbidden act of a decoder that a picture took over, after its honest answer to the
// picture before: the act fails or ends the decoder (here the filter ends it, SIGSYS), nothing
// outside its socket is read or written, its picture is left out and named, the other is shown,
// the decoders' memory is back, and once the designer ended no process of the decoder is left.
TEST_F(HostileConfinedDecoders, ADecoderTakenOverCanDoNothingButAnswer)
{
    struct sigaction heard = {};
    heard.sa_handler = [](int) { ++signals_heard; };
    struct sigaction before = {};
    ::sigaction(SIGUSR2, &heard, &before);
    QTemporaryDir liars;
    ASSERT_TRUE(liars.isValid());
    const QString secret = liars.filePath(QStringLiteral("secret"));
    ASSERT_TRUE(test::write_file_bytes(secret, "the user's own"));
    QLocalServer listener;
    ASSERT_TRUE(listener.listen(liars.filePath(QStringLiteral("listen"))));
    const struct Act {
        const char* name;
        // What the act leaves where it succeeded.
        std::function<bool(const std::set<qint64>& processes)> left;
    } acts[] = {
        {"read", [&](const std::set<qint64>& p) { return descriptors_of(p).contains(secret); }},
        {"write", [&](const std::set<qint64>&) { return QFile::exists(liars.filePath(QStringLiteral("written"))); }},
        {"write-handed", [&](const std::set<qint64>&) {
             return test::read_file_bytes(in_project(button_picture(2, 0))).startsWith("taken");
         }},
        {"fork", [&](const std::set<qint64>& p) { return p.size() > 1; }},
        {"memfd", [&](const std::set<qint64>& p) {
             return descriptors_of(p).join(QLatin1Char(' ')).contains(QLatin1String("memfd:"));
         }},
        {"connect", [&](const std::set<qint64>&) { return listener.hasPendingConnections(); }},
        {"exec", [&](const std::set<qint64>&) { return QFile::exists(liars.filePath(QStringLiteral("shell"))); }},
        {"signal", [&](const std::set<qint64>&) { return signals_heard > 0; }},
        {"unshared-thread", [&](const std::set<qint64>& p) { return in_other_mount_namespace(p); }},
    };
    for (const Act& act : acts) {
        SCOPED_TRACE(act.name);
        signals_heard = 0;
        const QString liar = liars.filePath(QStringLiteral("lie-act-") + QLatin1String(act.name));
        QFile::remove(liar);
        ASSERT_TRUE(QFile::link(test::helper_program(QStringLiteral("kvl_lying_picture_decoder")), liar));
        std::mutex lock;
        std::vector<int> ends;
        set_picture_decoder_crash_hook([&](qint64, int status) {
            const std::lock_guard<std::mutex> hold(lock);
            ends.push_back(status);
        });
        const QString project = make_project(QStringLiteral("Akt ") + QLatin1String(act.name), 2);
        ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(1, 0)), test::striped_picture(65, 54, "PNG")));
        set_picture_decoder_program(liar);
        const qint64 shared_before = shared_memory_now();
        ASSERT_TRUE(start({project}));
        RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_id);
        ASSERT_TRUE(w);
        ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
        ASSERT_NE(w->shown_picture(0), default_picture(DefaultPicture::Button)); // answered honestly
        std::set<qint64> groups;
        for (const qint64 pid : picture_decoder_pids())
            groups.insert(pid);
        // The picture that takes its decoder over, on the other button.
        const QByteArray hostile = test::striped_picture(13, 13, "PNG");
        const QString taking = in_project(button_picture(2, 0));
        ASSERT_TRUE(test::write_file_bytes(taking, hostile));
        const DecodedPicture d = decode_picture_file(taking, PictureRequest{});
        EXPECT_TRUE(d.image.isNull());
        EXPECT_TRUE(d.why.contains(QDir::toNativeSeparators(taking)) && d.why.contains(QLatin1String("nicht lesbar")))
            << d.why.toStdString();
        w->load_picture(1, false, taking);
        ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
        for (const qint64 pid : picture_decoder_pids())
            groups.insert(pid);
        const std::set<qint64> running = processes_of(liar, groups);
        EXPECT_FALSE(act.left(running));
        EXPECT_EQ(test::read_file_bytes(in_project(button_picture(2, 0))), hostile);
        EXPECT_EQ(test::read_file_bytes(secret), QByteArray("the user's own"));
        EXPECT_EQ(w->shown_picture(1), default_picture(DefaultPicture::Button));
        EXPECT_NE(w->shown_picture(0), default_picture(DefaultPicture::Button));
        EXPECT_EQ(picture_decoder_memory_held(), 0);
        EXPECT_LT(shared_memory_now() - shared_before, 256 * kMiB);
        {
            const std::lock_guard<std::mutex> hold(lock);
            // Each decoder the picture met was ended by its filter.
            ASSERT_FALSE(ends.empty());
            for (const int status : ends)
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << status;
        }
        program.reset(); // the designer ends
        EXPECT_TRUE(test::wait_until([&] { return processes_of(liar, groups).empty(); }, 5000));
        EXPECT_FALSE(act.left(processes_of(liar, groups)));
        EXPECT_EQ(signals_heard, 0);
        set_picture_decoder_crash_hook(nullptr);
    }
    ::sigaction(SIGUSR2, &before, nullptr);
}

// Every format the programs read, decoded by the real decoder under its filter, at its own size
// and scaled; each decoder runs with no new privileges, its filter, no file size, no core, an
// empty environment and in a process group of its own.
TEST_F(HostileConfinedDecoders, TheConfinedDecoderStillDecodesEveryFormat)
{
    ASSERT_TRUE(start({}));
    QTemporaryDir pictures;
    ASSERT_TRUE(pictures.isValid());
    QImage rgb(40, 30, QImage::Format_RGB32);
    rgb.fill(QColor(200, 40, 40));
    QImage deep(40, 30, QImage::Format_RGBA64);
    deep.fill(QColor(200, 40, 40));
    const QImage palette = rgb.convertToFormat(QImage::Format_Indexed8);
    QImage large(3100, 3100, QImage::Format_RGB32);
    large.fill(QColor(40, 200, 40));
    const QImage large_palette = large.convertToFormat(QImage::Format_Indexed8);
    const struct Format {
        const char* name;
        QByteArray bytes;
        QSize size;
        QSize shown = {17, 11}; // scaled: a large picture on several threads
    } formats[] = {
        {"baseline.jpg", test::striped_picture(40, 30, "JPEG"), {40, 30}},
        {"progressive.jpg", test::striped_picture(40, 30, "JPEG", true), {40, 30}},
        {"rgb.png", test::picture_bytes(rgb, "PNG"), {40, 30}},
        {"deep.png", test::picture_bytes(deep, "PNG"), {40, 30}},
        {"palette.png", test::picture_bytes(palette, "PNG"), {40, 30}},
        {"interlaced.png", test::png_interlaced(40, 30), {40, 30}},
        {"picture.gif", test::gif_encoded(palette), {40, 30}},
        {"interlaced.gif", test::gif_encoded(palette, true), {40, 30}},
        {"picture.bmp", test::picture_bytes(rgb, "BMP"), {40, 30}},
        {"picture.ico", test::picture_bytes(rgb, "ICO"), {40, 30}},
        {"picture.xpm", test::picture_bytes(palette, "XPM"), {40, 30}},
        {"picture.ppm", test::picture_bytes(rgb, "PPM"), {40, 30}},
        {"picture.pgm", test::picture_bytes(rgb, "PGM"), {40, 30}},
        {"picture.pbm", test::picture_bytes(rgb, "PBM"), {40, 30}},
        {"picture.xbm", test::picture_bytes(rgb, "XBM"), {40, 30}},
        // Read row by row in the decoder's own code.
        {"large.png", test::striped_picture(3100, 3100, "PNG"), {3100, 3100}},
        {"large.gif", test::gif_encoded(large_palette), {3100, 3100}},
        {"large.jpg", test::striped_picture(3100, 3100, "JPEG", true), {3100, 3100}},
        {"large.bmp", test::striped_picture(1600, 1200, "BMP"), {1600, 1200}, {800, 500}},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const QString path = pictures.filePath(QLatin1String(f.name));
        ASSERT_TRUE(test::write_file_bytes(path, f.bytes));
        const DecodedPicture own = decode_picture_file(path, PictureRequest{});
        EXPECT_TRUE(own.why.isEmpty()) << own.why.toStdString();
        EXPECT_EQ(own.image.size(), f.size);
        PictureRequest scaled;
        scaled.shown = f.shown;
        const DecodedPicture small = decode_picture_file(path, scaled);
        EXPECT_TRUE(small.why.isEmpty()) << small.why.toStdString();
        EXPECT_EQ(small.image.size(), f.shown);
    }
    const std::vector<qint64> pids = picture_decoder_pids();
    ASSERT_FALSE(pids.empty());
    for (const qint64 pid : pids) {
        SCOPED_TRACE(pid);
        const QByteArray status = read_proc(pid, "status");
        EXPECT_TRUE(status.contains("\nNoNewPrivs:\t1\n")) << status.toStdString();
        EXPECT_TRUE(status.contains("\nSeccomp:\t2\n")) << status.toStdString();
        const QByteArray limits = read_proc(pid, "limits").simplified();
        EXPECT_TRUE(limits.contains("Max file size 0 0 bytes")) << limits.toStdString();
        EXPECT_TRUE(limits.contains("Max core file size 0 0 bytes")) << limits.toStdString();
        EXPECT_FALSE(limits.contains("Max address space unlimited")) << limits.toStdString();
        EXPECT_TRUE(read_proc(pid, "environ").isEmpty());
        const QByteArray stat = read_proc(pid, "stat");
        EXPECT_EQ(stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(2).toLongLong(), pid);
    }
}

// A bitmap the program cannot write whole (the disk refuses its rows half-way) is refused, named
// with the system's reason, and leaves no file, neither the bitmap nor a temporary one; with room
// again the same picture is written whole.
TEST_F(HostileConfinedDecoders, ABitmapWhoseRowsCannotBeWrittenLeavesNoFile)
{
    ASSERT_TRUE(start({}));
    QTemporaryDir pictures, project;
    ASSERT_TRUE(pictures.isValid() && project.isValid());
    const QString source = pictures.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(test::write_file_bytes(source, test::striped_picture(300, 200, "PNG")));
    const QString target = project.filePath(QStringLiteral("B_0_1.BMP"));
    const qint64 whole = 54 + qint64(300 * 3) * 200;
    QStringList failed;
    {
        test::FileSizeLimit full(whole / 3);
        ASSERT_TRUE(full.ok());
        failed = write_pictures_as_bitmaps({{source, target}});
    }
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(target)) << failed[0].toStdString();
    EXPECT_TRUE(failed[0].contains(qt_error_string(EFBIG))) << failed[0].toStdString();
    EXPECT_TRUE(QDir(project.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(write_pictures_as_bitmaps({{source, target}}).isEmpty());
    EXPECT_EQ(QFileInfo(target).size(), whole);
    EXPECT_EQ(QImage(target).size(), QSize(300, 200));
}

// A decoder that answered honestly but holds 128 MB once given back is ended and replaced, at the
// latest before it is used again, and the next picture decodes.
TEST_F(HostileConfinedDecoders, AnIdleDecoderHoldingMuchIsReplaced)
{
    QTemporaryDir liars;
    ASSERT_TRUE(liars.isValid());
    const QString liar = liars.filePath(QStringLiteral("lie-act-hold"));
    ASSERT_TRUE(QFile::link(test::helper_program(QStringLiteral("kvl_lying_picture_decoder")), liar));
    const QString project = make_project(QStringLiteral("Halten"), 2);
    ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(1, 0)), test::striped_picture(13, 13, "PNG")));
    ASSERT_TRUE(test::write_file_bytes(in_project(button_picture(2, 0)), test::striped_picture(65, 54, "PNG")));
    set_picture_decoder_program(liar);
    ASSERT_TRUE(start({project}));
    {
        const DecodedPicture d = decode_picture_file(in_project(button_picture(1, 0)), PictureRequest{});
        EXPECT_FALSE(d.image.isNull()) << d.why.toStdString();
    }
    const std::vector<qint64> holding = picture_decoder_pids();
    ASSERT_EQ(holding.size(), 1u);
    // (It may be ended by the watch of the idle decoders before it is seen holding so much.)
    ASSERT_TRUE(test::wait_until([&] {
        return read_proc(holding[0], "statm").split(' ').value(1).toLongLong() * 4096 > kIdlePictureDecoderBytes
            || gone(holding[0]);
    }, 10000));
    {
        const DecodedPicture d = decode_picture_file(in_project(button_picture(2, 0)), PictureRequest{});
        EXPECT_FALSE(d.image.isNull()) << d.why.toStdString();
        const std::vector<qint64> now = picture_decoder_pids();
        EXPECT_EQ(std::find(now.begin(), now.end(), holding[0]), now.end());
    }
    RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_id);
    ASSERT_TRUE(w);
    ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(w->shown_picture(i), default_picture(DefaultPicture::Button))
            << i << " " << program->frame().Design_Progr_InfoLabel()->toolTip().toStdString();
    EXPECT_TRUE(processes_of(liar).size() <= picture_decoder_pids().size());
    w->load_picture(0, false, in_project(button_picture(2, 0)));
    ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
    EXPECT_NE(w->shown_picture(0), default_picture(DefaultPicture::Button));
}

// A decoder taken over answers its picture with a reason of its own in the place of the words,
// markup that names the picture by the decoder's descriptor: the program believes no such answer,
// its status line names the picture with the program's own words, and nothing opens the picture
// after the program handed it over.
TEST_F(HostileConfinedDecoders, ADecodersReasonIsNeverShownAsItCame)
{
    QTemporaryDir liars;
    ASSERT_TRUE(liars.isValid());
    const QString project = make_project(QStringLiteral("Grund"), 2);
    const QString ordinary = in_project(button_picture(1, 0));
    const QString taking = in_project(button_picture(2, 0));
    ASSERT_TRUE(test::write_file_bytes(ordinary, test::striped_picture(65, 54, "PNG")));
    ASSERT_TRUE(test::write_file_bytes(taking, test::striped_picture(13, 13, "PNG")));
    set_picture_decoder_program(acting(liars, QStringLiteral("reason")));
    // From the moment the decoder read the picture's header, every open of it is another's than
    // the program's own.
    OpenWatch opens;
    std::atomic<bool> watching{false};
    set_picture_decode_started_hook([&](qint64, const QString& path) {
        if (path == taking)
            watching = opens.watch(taking);
    });
    ASSERT_TRUE(start({project}));
    RVPForm* w = program->pages().Seite_im_Editor_oeffnen(page_id);
    ASSERT_TRUE(w);
    ASSERT_TRUE(test::wait_until([w] { return w->pictures().pending() == 0; }, 60000));
    set_picture_decode_started_hook(nullptr);
    ASSERT_TRUE(watching);
    EXPECT_NE(w->shown_picture(0), default_picture(DefaultPicture::Button));
    EXPECT_EQ(w->shown_picture(1), default_picture(DefaultPicture::Button));
    ASSERT_TRUE(test::wait_until([&] { return status()->text().contains(QStringLiteral("1 Bild nicht gezeigt")); }));
    // The status line laid out and drawn, as the user sees it.
    status()->adjustSize();
    status()->grab();
    QCoreApplication::processEvents();
    const QString line = status()->text();
    EXPECT_TRUE(line.contains(QDir::toNativeSeparators(taking) + QStringLiteral(": nicht lesbar"))) << line.toStdString();
    for (const QString& text : {line, status()->toolTip()}) {
        EXPECT_FALSE(text.contains(QLatin1String("<"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("/proc/"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("taken"))) << text.toStdString();
    }
    EXPECT_EQ(opens.opens(), 0);
}

// A decoder taken over looks up paths by the calls that are allowed for its descriptors'
// metadata: /etc/passwd gives it nothing; its own picture's metadata still comes (the stand-in
// sends what it learned back in its picture's first pixels).
TEST_F(HostileConfinedDecoders, ADecoderLearnsNothingOfThePathsItNames)
{
    QTemporaryDir liars;
    ASSERT_TRUE(liars.isValid());
    ASSERT_TRUE(start({}));
    const QString taking = liars.filePath(QStringLiteral("Bild.png"));
    ASSERT_TRUE(write_pictures(taking));
    set_picture_decoder_program(acting(liars, QStringLiteral("stat")));
    const DecodedPicture d = decode_picture_file(taking, PictureRequest{});
    ASSERT_EQ(d.image.size(), QSize(13, 13)) << d.why.toStdString();
    const auto said = [&](int x) { return d.image.pixel(x, 0) & 0xFFFFFFu; };
    const quint32 passwd = quint32(QFileInfo(QStringLiteral("/etc/passwd")).size()) & 0xFFFFFFu;
    const quint32 own = quint32(QFileInfo(taking).size()) & 0xFFFFFFu;
    const quint32 nothing = 0xFFFFFFu; // what it sends when a call gave it nothing
    EXPECT_EQ(said(0), nothing) << "newfstatat of /etc/passwd gave " << said(0) << ", its size " << passwd;
    EXPECT_EQ(said(1), nothing) << "statx of /etc/passwd gave " << said(1) << ", its size " << passwd;
    EXPECT_EQ(said(2), own) << "newfstatat of its picture";
    EXPECT_EQ(said(3), own) << "statx of its picture";
    // At its picture's descriptor, lookups that are not of the descriptor itself.
    const char* at_picture[] = {"a name", "statx of an empty path without AT_EMPTY_PATH",
                                "an empty path without AT_EMPTY_PATH", "no path"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(said(4 + i), nothing) << at_picture[i] << " gave " << said(4 + i);
}

// A call of another architecture (x32's numbers), made by a decoder taken over while it decodes
// or once it answered, ends the whole decoder at once (not only the thread that made it), and the
// program hears it as a crash; the next picture decodes.
TEST_F(HostileConfinedDecoders, ACallOfAnotherArchitectureEndsTheWholeDecoder)
{
    QTemporaryDir liars;
    ASSERT_TRUE(liars.isValid());
    ASSERT_TRUE(start({}));
    const QString taking = liars.filePath(QStringLiteral("Bild.png"));
    const QString ordinary = liars.filePath(QStringLiteral("Taste.png"));
    ASSERT_TRUE(write_pictures(taking, ordinary));
    const struct {
        const char* act;
        bool answered; // the call comes after its picture's honest answer
    } rows[] = {{"x32", false}, {"x32-idle", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.act);
        std::mutex lock;
        std::vector<std::pair<qint64, int>> crashes;
        set_picture_decoder_crash_hook([&](qint64 pid, int status) {
            const std::lock_guard<std::mutex> hold(lock);
            crashes.emplace_back(pid, status);
        });
        const QString liar = acting(liars, QString::fromLatin1(row.act));
        set_picture_decoder_program(liar);
        const DecodedPicture d = decode_picture_file(taking, PictureRequest{});
        EXPECT_EQ(d.image.isNull(), !row.answered) << d.why.toStdString();
        if (!row.answered)
            EXPECT_TRUE(d.why.contains(QLatin1String("nicht lesbar"))) << d.why.toStdString();
        // Heard as a crash by the filter's signal, without another picture asked.
        ASSERT_TRUE(test::wait_until([&] {
            const std::lock_guard<std::mutex> hold(lock);
            return !crashes.empty();
        }, 20000));
        qint64 decoder = 0;
        {
            const std::lock_guard<std::mutex> hold(lock);
            ASSERT_EQ(crashes.size(), 1u);
            decoder = crashes[0].first;
            EXPECT_TRUE(WIFSIGNALED(crashes[0].second) && WTERMSIG(crashes[0].second) == SIGSYS) << crashes[0].second;
        }
        EXPECT_TRUE(gone(decoder));
        EXPECT_TRUE(processes_of(liar).empty());
        const std::vector<qint64> pids = picture_decoder_pids();
        EXPECT_EQ(std::count(pids.begin(), pids.end(), decoder), 0);
        EXPECT_FALSE(decode_picture_file(ordinary, PictureRequest{}).image.isNull());
        set_picture_decoder_crash_hook(nullptr);
        set_picture_decoder_program(real_decoder());
    }
}

// A decoder taken over answers its picture honestly and then, idle, takes what it can: processor
// time in two threads, 2,000 threads, 512 MiB of shared memory written, 3 GiB of shared or growing
// memory reserved (each as much of it as it gets). Each is ended while idle, without another
// picture asked, within moments; none held more than its share meanwhile; the next picture decodes.
TEST_F(HostileConfinedDecoders, AnIdleDecoderThatTakesMoreIsEndedAtOnce)
{
    QTemporaryDir liars;
    ASSERT_TRUE(liars.isValid());
    ASSERT_TRUE(start({}));
    const QString taking = liars.filePath(QStringLiteral("Bild.png"));
    const QString ordinary = liars.filePath(QStringLiteral("Taste.png"));
    ASSERT_TRUE(write_pictures(taking, ordinary));
    for (const char* act : {"spin", "threads", "shared", "reserve-shared", "reserve-growsdown", "hold"}) {
        SCOPED_TRACE(act);
        set_picture_decoder_program(acting(liars, QString::fromLatin1(act)));
        std::atomic<qint64> decoder{0};
        set_picture_decode_started_hook([&](qint64 pid, const QString&) { decoder = pid; });
        const DecodedPicture d = decode_picture_file(taking, PictureRequest{});
        set_picture_decode_started_hook(nullptr);
        ASSERT_EQ(d.image.size(), QSize(13, 13)) << d.why.toStdString(); // answered honestly
        const qint64 pid = decoder;
        ASSERT_NE(pid, 0);
        // Watched while it holds what it took: never more address space than its share allows.
        qint64 most_space = 0;
        QElapsedTimer since;
        since.start();
        EXPECT_TRUE(test::wait_until([&] {
            const QByteArray stat = read_proc(pid, "stat");
            most_space = std::max(most_space, stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(20).toLongLong());
            const std::vector<qint64> pids = picture_decoder_pids();
            return gone(pid) && std::count(pids.begin(), pids.end(), pid) == 0;
        }, 20000));
        std::printf("%s: ended after %lld ms, at most %lld MiB of address space\n", act,
                    static_cast<long long>(since.elapsed()), static_cast<long long>(most_space / kMiB));
        EXPECT_LT(most_space, 1024 * kMiB);
        EXPECT_EQ(picture_decoder_memory_held(), 0);
        EXPECT_FALSE(decode_picture_file(ordinary, PictureRequest{}).image.isNull());
        set_picture_decoder_program(real_decoder());
    }
}
