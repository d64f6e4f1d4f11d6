// The HTML export of a panel project folder as its window runs it (HtmlExportRun from the event
// loop: destination, pictures, start page, applet files, page files), and then the unattended
// upload of what it wrote (AutoUpload) against the scripted FTP server. The input is the
// project's four record files, its pictures (headers of the sizes the input gives, or raw
// bytes), the ratios, the window's fields and the shape of the destination, then the server's
// replies. The run ends; nothing outside the export folder changes; a run refused at its
// destination writes nothing; what it writes is a start page, page files naming only elements
// the record files hold, pictures at their export size (or refused past the side limit) and
// the applet files. The upload ends once; a run neither cancelled nor failed sent every file.
#include "common/utilities.h"
#include "designer/core/panel_files.h"
#include "designer/core/panel_records.h"
#include "designer/export/auto_upload.h"
#include "designer/export/export_numbers.h"
#include "designer/export/export_project.h"
#include "designer/export/html_export.h"
#include "fuzz/ftp_script.h"
#include "fuzz/fuzz_support.h"
#include <QAbstractEventDispatcher>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <cfloat>
#include <cctype>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

using namespace kvl;
using kvl::fuzz::Input;
using kvl::fuzz::check;

namespace {

constexpr int kIdleMs = 30;
constexpr int kMaxReplies = 64;
// Generated pictures stay small to read; their export size may still reach the side limit.
constexpr qint64 kPicturePixels = 1 << 16;
// Export sizes of more pixels are left to the ratios' other uses (a run stays short).
constexpr qint64 kExportPixels = 1 << 21;

// A 24-bit BMP of the given size (pixels all zero).
QByteArray bmp(int width, int height)
{
    const qint64 row = (qint64(width) * 3 + 3) / 4 * 4;
    const qint64 pixels = row * height;
    QByteArray b(54, '\0');
    auto le32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    le32(2, quint32(54 + pixels));
    le32(10, 54);
    le32(14, 40);
    le32(18, quint32(width));
    le32(22, quint32(height));
    b[26] = 1;
    b[28] = 24;
    le32(34, quint32(pixels));
    b.append(QByteArray(qsizetype(pixels), '\0'));
    return b;
}

struct Picture {
    QString name;
    QSize size; // of a generated picture; invalid for raw bytes
};

// A ratio: an extreme, a raw double, one that puts the first picture's side at the limit or
// one past it, or the size fields' rule on a typed size.
double ratio_of(Input& in, int picture_side, double source_size)
{
    static const double extremes[] = {1, 0.5, 2, 1.0 / 15, 15, 0, -1, 1e-9, 1e9, DBL_MIN, DBL_MAX, 65535};
    const uint8_t kind = in.byte();
    if (kind < 96)
        return extremes[kind % std::size(extremes)];
    if (kind < 160) {
        double v = 0;
        const QByteArray raw = in.take(8).leftJustified(8, '\0');
        std::memcpy(&v, raw.constData(), 8);
        return std::isfinite(v) ? v : 1;
    }
    if (kind < 224)
        return double(kMaxScaledPictureSide + (kind & 1)) / std::max(1, picture_side);
    return size_ratio(double(in.int16()), source_size);
}

// The entries below a folder (links not followed), each by what any write, replacement or
// removal changes: kind, inode, and a file's size and times.
QHash<QString, QByteArray> snapshot(const QString& root)
{
    QHash<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        check(::lstat(QFile::encodeName(path).constData(), &st) == 0);
        QByteArray id = QByteArray::number(st.st_mode) + ' ' + QByteArray::number(quint64(st.st_ino));
        if (!S_ISDIR(st.st_mode)) // a folder's times change with what it holds
            id += ' ' + QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
                  QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' + QByteArray::number(qint64(st.st_ctim.tv_nsec));
        entries.insert(path, id);
    }
    return entries;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool below(const QString& path, const QString& folder)
{
    return path.startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

struct Upload {
    uint8_t cancel_at = 0;
    QByteArray data_to_send;
    QList<fuzz::ScriptReply> replies;
};

// The upload as the export window starts it after a complete export.
void upload(const QString& folder, const Upload& u)
{
    fuzz::ScriptedServer server;
    server.replies = u.replies;
    server.data_to_send = u.data_to_send;
    server.upload = true;
    FtpUploadPresets p;
    p.FTP_local_LWPath = folder;
    p.FTP_Remote_IP = QStringLiteral("127.0.0.1");
    p.FTP_Remote_PORT = QString::number(server.port());
    p.FTP_KVL_Option = 0;
    p.FTP_File_Pattern = QStringLiteral("*.htm;*.png;*.xml;*.gif;*.jar");
    p.FTP_MAKE_Directory = QStringLiteral("HTTP");
    p.FTP_TransferEndDelay = 0.05; // the window's 0.6 s only when the system holds unsent bytes
    AutoUpload machine(p, QStringLiteral("kvl"), QStringLiteral("pw"));
    machine.set_idle_limit_ms(kIdleMs);
    machine.set_tick_ms(1 << 30); // ticked below whenever both sides are quiet
    int done = 0;
    QObject::connect(&machine, &AutoUpload::done, [&] { ++done; });
    machine.start();

    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = 20 * kIdleMs * (machine.files().size() + 10) + 5000;
    int seen = server.activity;
    int idle_turns = 0;
    int ticks = 0;
    bool ticked = false; // the last quiet spell ended in a tick that changed nothing
    while (!done) {
        check(clock.elapsed() < limit);
        const bool busy = events->processEvents(QEventLoop::AllEvents);
        if (busy || server.activity != seen) {
            seen = server.activity;
            idle_turns = 0;
            ticked = false;
            continue;
        }
        if (++idle_turns < fuzz::kQuietTurns)
            continue;
        idle_turns = 0;
        // Quiet: the machine's timer ticks; quiet after a tick, the machine waits on the session.
        if (!ticked) {
            if (++ticks == u.cancel_at)
                machine.cancel();
            const int step = machine.step();
            machine.tick();
            ticked = machine.step() == step;
            continue;
        }
        ticked = false;
        // The server goes on unasked, or the client's timers run (the machine's need no wait).
        if (!server.advance() && machine.session().busy()) {
            QTimer wake;
            wake.setSingleShot(true);
            wake.start(5);
            events->processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    events->processEvents(QEventLoop::AllEvents);
    check(done == 1 && machine.finished());

    // Only the listed files of the folder, by their own names.
    const QSet<QString> listed(machine.files().cbegin(), machine.files().cend());
    for (const QByteArray& line : server.lines)
        if (line.startsWith("STOR "))
            check(listed.contains(QString::fromUtf8(line.mid(5))));
    qint64 confirmed = 0;
    const FtpBatchUpload& batch = machine.batch();
    for (qsizetype k = 0; k < batch.results().size(); ++k)
        if (batch.results()[k].ok())
            confirmed += QFileInfo(batch.items()[k].local_path).size();
    check(server.data_received.size() >= confirmed);
    if (machine.cancelled())
        check(machine.new_reference().isEmpty());
    else if (machine.failed())
        check(!machine.failure_text().isEmpty());
    else
        check(batch.results().size() == machine.files().size() && machine.unsent_files().isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init_qt();
    Input in(data, size);
    const uint8_t mode = in.byte();
    const QString world = fuzz::fresh_folder(QStringLiteral("export_run"));
    const QString source = path_join(world, QStringLiteral("panel"));
    const QString outside = path_join(world, QStringLiteral("outside"));
    const QString applet = path_join(world, QStringLiteral("RVP_Java"));
    QDir().mkpath(source);
    QDir().mkpath(outside);
    fuzz::scratch_file(QStringLiteral("export_run/outside/index.htm"), "outside");
    if (!(mode & 0x10)) {
        QDir().mkpath(applet);
        fuzz::scratch_file(QStringLiteral("export_run/RVP_Java/kvl.jar"), "applet");
    }

    const QString files[] = {PanelFiles::kProjectFile, PanelFiles::kPageFile, PanelFiles::kButtonFile, PanelFiles::kSliderFile};
    for (const QString& name : files)
        fuzz::scratch_file(QStringLiteral("export_run/panel/") + name, in.chunk());
    const ExportProject project(source);

    // Pictures under the names the pages refer to (first and last element, one past it), in
    // other case, and others.
    const qint64 last_page = project.page_count(), last_button = project.button_count(),
                 last_slider = project.slider_count();
    const QString names[] = {page_picture(1), page_picture(qint32(last_page)), page_picture(qint32(last_page + 1)),
                             button_picture(1, 0), button_picture(qint32(last_button), 1), track_picture(1),
                             knob_picture(qint32(last_slider)), knob_picture(qint32(last_slider + 1)),
                             QStringLiteral("b_0_1.bmp"), QStringLiteral("logo.bmp")};
    QList<Picture> pictures;
    for (int n = in.byte() % 4; n > 0; --n) {
        const uint8_t kind = in.byte();
        Picture pic{names[kind % std::size(names)], {}};
        QByteArray bytes;
        if (kind & 0x80) {
            bytes = in.chunk();
        } else {
            const int w = 1 + quint16(in.int16()) % (kMaxScaledPictureSide + 16);
            const int h = 1 + int(quint16(in.int16()) % std::max<qint64>(1, kPicturePixels / w));
            pic.size = QSize(w, h);
            bytes = bmp(w, h);
        }
        fuzz::scratch_file(QStringLiteral("export_run/panel/") + pic.name, bytes);
        pictures.removeIf([&](const Picture& p) { return p.name == pic.name; });
        pictures.append(pic);
    }

    // The window's fields.
    const QSize start = export_source_size(project, 800, 600);
    const QSize first = pictures.isEmpty() || !pictures.first().size.isValid() ? QSize(1, 1) : pictures.first().size;
    HtmlExportSettings s;
    s.source = source;
    s.sub_dir = mode & 1;
    s.overwrite = mode & 2;
    s.ratio_h = ratio_of(in, first.width(), start.width());
    s.ratio_v = (mode & 0x80) ? s.ratio_h : ratio_of(in, first.height(), start.height());
    for (const Picture& pic : pictures) {
        const QSize out = picture_export_size(pic.size, s.ratio_h, s.ratio_v);
        if (out.width() <= kMaxScaledPictureSide && out.height() <= kMaxScaledPictureSide &&
            qint64(out.width()) * out.height() > kExportPixels)
            s.ratio_h = s.ratio_v = 0.5;
    }
    if (mode & 0x20) {
        // The start page field keeps letters, digits and dots (a comma typed becomes a dot).
        QString typed;
        for (const char c : in.field())
            if (std::isalnum(uchar(c)) || c == '.' || c == ',')
                typed += QLatin1Char(c == ',' ? '.' : c);
        s.start_page_name = typed;
    }
    s.index.name = QString::fromLatin1(in.field());
    s.index.number = QString::fromLatin1(in.field());
    s.index.address = QString::fromLatin1(in.field());
    s.index.port = QString::fromLatin1(in.field());
    s.applet_folder = applet;

    // The destination: the project folder (the window's first choice), a folder an earlier
    // export filled, a file in its place, or a link to another folder.
    switch (mode >> 2 & 3) {
    case 0: s.destination = source; break;
    case 1:
        s.destination = path_join(world, QStringLiteral("out"));
        QDir().mkpath(path_join(s.destination, QStringLiteral("HTTP")));
        for (const char* old : {"out/INDEX.HTM", "out/PA1.xml", "out/HTTP/P1.PNG", "out/HTTP/index.htm"})
            fuzz::scratch_file(QStringLiteral("export_run/") + QLatin1String(old), "old");
        break;
    case 2:
        s.destination = path_join(world, QStringLiteral("out"));
        fuzz::scratch_file(QStringLiteral("export_run/out"), "in the way");
        break;
    default:
        s.destination = path_join(world, QStringLiteral("out"));
        check(QFile::link(outside, s.destination));
        break;
    }
    Upload u;
    u.cancel_at = in.byte();
    u.data_to_send = in.chunk();
    // Replies enough for the seeds' uploads; a run does not spend itself on thousands of empty ones.
    while (!in.empty() && u.replies.size() < kMaxReplies) {
        const uint8_t flags = in.byte();
        u.replies.append({in.field(), bool(flags & 1), bool(flags & 2)});
    }

    const QHash<QString, QByteArray> before = snapshot(world);
    HtmlExportRun run;
    int finished = 0;
    QEventLoop loop;
    QObject::connect(&run, &ExportRun::finished, [&] {
        ++finished;
        loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(8000);
    run.start(s);
    loop.exec();
    check(finished == 1 && !run.running());
    QCoreApplication::processEvents();
    const QHash<QString, QByteArray> after = snapshot(world);

    // What changed lies in the export folder; a run refused at its destination changed nothing.
    // The folder the user chose is taken as it is, also when a link leads to it: what lies below
    // the place the export folder resolves to is the export's.
    const QString dest = QDir::cleanPath(run.destination());
    const QString real = QFileInfo(dest).isDir() ? QFileInfo(dest).canonicalFilePath() : dest;
    const bool refused_destination =
        run.failure() == ExportFailure::Destination || run.failure() == ExportFailure::DestinationLink;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            check(!refused_destination && (below(it.key(), real) || it.key() == real));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            check(!refused_destination && below(it.key(), real));
    for (const QString& name : files)
        check(after.value(path_join(source, name)) == before.value(path_join(source, name)));
    if (run.failure() != ExportFailure::None)
        check(!run.failure_detail().isEmpty() || run.failure() == ExportFailure::NoConverter);

    // What it wrote: the start page, page files, pictures and applet files, under those names only.
    QSet<QString> expected; // made at the first file written (a refused run writes none)
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!below(it.key(), real) || before.value(it.key()) == it.value() || QFileInfo(it.key()).path() != real)
            continue;
        if (expected.isEmpty()) {
            expected = {run.start_page_name().toCaseFolded(), QStringLiteral("kvl.jar")};
            for (qint64 id = 1; id <= project.page_count(); ++id)
                expected.insert(QFileInfo(path_join(real, page_file_name(*project.page(id)))).fileName().toCaseFolded());
            for (const QString& name : list_project_files(source, QStringLiteral("*.bmp")).files)
                expected.insert(picture_export_name(name, PictureTarget::Png).toCaseFolded());
        }
        const QString name = QFileInfo(it.key()).fileName();
        check(expected.contains(name.toCaseFolded()));
        if (name.endsWith(QLatin1String(".xml")))
            fuzz::check_page_controls(contents(it.key()), project.button_count(), project.slider_count());
    }
    check((run.picture_result() == 2) == !run.refused_pictures().isEmpty());
    // Of two pictures whose names differ only in case the export takes one: neither is judged.
    const auto has_twin = [&](const Picture& pic) {
        return std::any_of(pictures.cbegin(), pictures.cend(), [&](const Picture& p) {
            return p.name != pic.name && p.name.compare(pic.name, Qt::CaseInsensitive) == 0;
        });
    };
    for (const Picture& pic : pictures) {
        if (!pic.size.isValid() || run.failure() != ExportFailure::None || has_twin(pic))
            continue;
        const QSize out = picture_export_size(pic.size, s.ratio_h, s.ratio_v);
        const bool refused = std::any_of(run.refused_pictures().cbegin(), run.refused_pictures().cend(),
                                         [&](const QString& r) { return r.startsWith(pic.name + QLatin1Char(':')); });
        // Without overwrite, a picture the folder holds already (in any case) stays as it is.
        const QString target = picture_export_name(pic.name, PictureTarget::Png);
        const bool kept = !s.overwrite && std::any_of(before.keyBegin(), before.keyEnd(), [&](const QString& path) {
            return QFileInfo(path).path() == real && QFileInfo(path).fileName().compare(target, Qt::CaseInsensitive) == 0;
        });
        // A name the export keeps, in the folder it came from: the source itself, left alone.
        const bool itself = target.compare(pic.name, Qt::CaseInsensitive) == 0 &&
                            QFileInfo(dest).canonicalFilePath() == QFileInfo(source).canonicalFilePath();
        if (kept || itself)
            continue;
        if (out.width() > kMaxScaledPictureSide || out.height() > kMaxScaledPictureSide)
            check(refused);
        else if (out.isNull()) // both ratios 1: its own size
            check(!refused && QImageReader(path_join(dest, target)).size() == pic.size);
        else if (!out.isEmpty())
            check(!refused && QImageReader(path_join(dest, target)).size() == out);
    }
    if (run.complete()) {
        IndexHtmValues v = s.index;
        v.start_page = project.project().StartPage;
        v.start_command = project.project().StartCommand;
        const QString start_page = path_join(dest, run.start_page_name());
        if (s.overwrite || !before.contains(start_page))
            check(contents(start_page) == index_htm_text(v));
        if (mode & 0x40)
            upload(dest, u);
    }
    return 0;
}
