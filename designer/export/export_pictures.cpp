/*
 * Converts the BMP pictures of a project folder into PNG or scaled BMP files, several at a time.
 * start() lists the sources, looks up which targets exist already and queues one pool task per
 * target name; a task decodes, scales and encodes its pictures and records an outcome for each in
 * the Shared block. deliver() takes the outcomes strictly in list order and turns them into
 * signals and the result, called through the owner's event loop or directly by wait().
 * Shared::mutex guards the outcomes and end flags, memory_mutex the byte count that holds back
 * large pictures.
 */
#include "designer/export/export_pictures.h"

#include "common/atomic_file.h"
#include "common/picture_file.h"
#include "common/picture_decoders.h"
#include "common/regular_file.h"
#include "common/utilities.h"
#include "common/vb_number.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <limits>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kvl {

namespace {

// Qt's PNG scale runs 0-100 and maps to zlib levels by x * 9 / 91: 20 is level 1 (fast, and
// a fraction of the size of 0-10, which all mean no compression).
constexpr int kPngCompression = 20;

// Writes bytes beside target and renames them to its name; the target and `replaced` (if any)
// are removed just before. Never a part of a picture under the target's name.
QString replace_file(const QString& target, const QByteArray& bytes, const QString& replaced)
{
    QFile tmp;
    // NewOnly fails when the name is taken, so a file of someone else is never overwritten; each
    // further attempt draws a new random suffix.
    for (int attempt = 0; attempt < 8 && !tmp.isOpen(); ++attempt) {
        tmp.setFileName(target + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        (void)tmp.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!tmp.isOpen())
        return QStringLiteral("Temporäre Datei nicht anlegbar (%1)").arg(tmp.errorString());
    const bool written = tmp.write(bytes) == bytes.size() && tmp.flush();
    // Fetched before close(), which can clear the error text.
    const QString reason = tmp.errorString();
    tmp.close();
    if (!written) {
        tmp.remove();
        return QStringLiteral("Schreiben fehlgeschlagen (%1)").arg(reason);
    }
    if (!replaced.isEmpty())
        QFile::remove(replaced);
    // Removed first: ext4 writes a file renamed over another out at once (about 1 ms a picture).
    QFile::remove(target);
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        // Taken before tmp.remove(), whose own system calls may change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        tmp.remove();
        return QStringLiteral("Umbenennen fehlgeschlagen (%1)").arg(reason);
    }
    return {};
}

// One sync of the file system the pictures were written to.
void sync_folder(const QString& folder)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened goes without the sync; the run's result does not tell.
    if (fd < 0)
        return;
    (void)::syncfs(fd);
    ::close(fd);
#else
    Q_UNUSED(folder);
#endif
}

} // namespace

QString picture_export_name(const QString& bmp_name, PictureTarget target)
{
    if (target == PictureTarget::Bmp)
        return bmp_name;
    if (bmp_name.isEmpty())
        return bmp_name;
    const QChar first = bmp_name.at(0);
    // The comparison is case-sensitive: "P_4.bmp" becomes "P4.png", while "p_4.bmp" keeps its name
    // and so is also written as a BMP.
    if (first != QLatin1Char('P') && first != QLatin1Char('B') && first != QLatin1Char('L'))
        return bmp_name;
    QString stem = bmp_name.section(QLatin1Char('.'), 0, 0);
    const int underscore = stem.indexOf(QLatin1Char('_'));
    // Only the first "_" goes: "B_0_17.bmp" gives "B0_17.png".
    if (underscore >= 0)
        stem.remove(underscore, 1);
    return stem + QStringLiteral(".png");
}

QSize picture_export_size(QSize bmp_size, double ratio_h, double ratio_v)
{
    if (ratio_h == 1.0 && ratio_v == 1.0)
        return {0, 0};
    // Halves go to the even neighbour: 101 x 0.5 = 50.5 gives 50, 103 x 0.5 = 51.5 gives 52. The
    // upper limit is checked in double because converting a larger double to int is undefined.
    const auto side = [](double v) {
        const double r = round_half_even(v);
        return r >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(r);
    };
    return {side(bmp_size.width() * ratio_h), side(bmp_size.height() * ratio_v)};
}

qint64 picture_memory(QSize bmp_size, QSize export_size)
{
    // Widened before the multiplication, since 65536 x 65536 already overflows an int; a negative
    // side counts by its magnitude.
    const auto pixels = [](QSize s) { return qint64(qAbs(s.width())) * qint64(qAbs(s.height())); };
    // Four bytes a pixel. 1000 x 800 scaled to 500 x 400 counts 3.2 million bytes decoded plus
    // twice 0.8 million, 4.8 million in all; unscaled (export size 0 x 0) it is three times 3.2
    // million, 9.6 million.
    const qint64 decoded = 4 * pixels(bmp_size);
    const qint64 scaled = 4 * pixels(export_size);
    // The encoding in memory is at most about the size of the picture it encodes.
    return decoded + 2 * (scaled > 0 ? scaled : decoded);
}

bool picture_writer_available(PictureTarget target)
{
    const auto writers = QImageWriter::supportedImageFormats();
    // BMP reading and writing are required for both targets, because PNG exports also contain
    // pictures that keep their BMP name.
    const bool png = target == PictureTarget::Bmp || writers.contains("png");
    return png && writers.contains("bmp") && QImageReader::supportedImageFormats().contains("bmp");
}

namespace {
QString convert_picture_file(const QString& source_path, const QString& target_path, QSize size, const QString& replaced,
                             LinkRule links);
} // namespace

QString convert_picture(const QString& source_path, const QString& target_path, QSize size, const QString& replaced)
{
    return convert_picture_file(source_path, target_path, size, replaced, LinkRule::Follow);
}

namespace {

QString convert_picture_file(const QString& source_path, const QString& target_path, QSize size, const QString& replaced,
                             LinkRule links)
{
    // Asked up front because replace_file() removes and renames, which on Unix depends on the
    // rights of the folder and not on those of the file: a write-protected picture would be
    // replaced all the same.
    if (file_is_read_only(target_path))
        return target_path + QStringLiteral(": read-only");
    if (!replaced.isEmpty() && file_is_read_only(replaced))
        return replaced + QStringLiteral(": read-only");
    if (size.width() > kMaxScaledPictureSide || size.height() > kMaxScaledPictureSide)
        return QStringLiteral("Bild zu groß: %1 x %2 Pixel nach dem Skalieren (höchstens %3 je Seite)")
            .arg(size.width())
            .arg(size.height())
            .arg(kMaxScaledPictureSide);
    // 0 x 0 stands for the picture's own size, but one zero side alone is an error: 3 x 100 at
    // ratio 0.1 comes to 0 x 10 and is refused.
    const bool scaled = size.width() != 0 || size.height() != 0;
    if (scaled && (size.width() <= 0 || size.height() <= 0))
        return QStringLiteral("ungültige Größe %1 x %2").arg(size.width()).arg(size.height());
    // Decoded by the door for received pictures (regular files only), by what its bytes hold,
    // and no larger than it is written.
    PictureRequest request;
    request.links = links;
    if (scaled)
        request.shown = size;
    DecodedPicture decoded = decode_picture_file(source_path, request);
    if (decoded.image.isNull())
        return QStringLiteral("Bild nicht lesbar (%1)")
            .arg(decoded.why.isEmpty() ? source_path + QStringLiteral(": die Datei fehlt") : decoded.why);
    QImage image = std::move(decoded.image);
    // The requested size is only a wish to the decoder; whatever it returns is brought to the
    // exact size here. The aspect ratio is ignored because the two axes have independent ratios.
    if (scaled && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QByteArray format = QFileInfo(target_path).suffix().toLower().toLatin1();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Encoded completely in memory first, so that a picture that cannot be encoded leaves the
    // existing target untouched.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "png")
        writer.setCompression(kPngCompression);
    if (!writer.write(image))
        return QStringLiteral("Bild nicht umwandelbar (%1)").arg(writer.errorString());
    return replace_file(target_path, bytes, replaced);
}

} // namespace

// ---- the run ----

struct PictureConversion::Shared {
    // One source picture and where it goes. start() fills the jobs before the first task is queued
    // and nothing changes them afterwards, so the workers and deliver() read them without the
    // lock.
    struct Job {
        QString name;        // source name
        QString target_name; // exactly as the pages refer to it
        QString target_path;
        QString replaced;    // the target's name in other case, found in the destination
        bool existed = false;
        // The source is its own target (a BMP run into the project folder); convert() leaves such
        // a file as it is.
        bool same_file = false;
    };
    // What became of one job. With `done` set and the other fields at their defaults, the picture
    // was written or left in place.
    struct Outcome {
        bool done = false;
        bool skipped = false;
        QString refused;
        ProjectFileKind left_out = ProjectFileKind::Regular; // a link (or the like) found at the open
    };

    PictureRunInput in;
    std::vector<Job> jobs;
    std::vector<std::vector<qsizetype>> groups; // jobs of one target name (any case), in list order
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Outcome> outcomes;
    int groups_left = 0;
    // Set only after the sync of the destination, so finished() cannot come before it.
    bool all_done = false;
    std::atomic<bool> stop{false};
    // Off while wait() collects the outcomes itself, so the workers queue no needless calls.
    std::atomic<bool> post{true};
    // A plain pointer the workers may use because the destructor and start() wait for the pool
    // before they let go of a run.
    PictureConversion* owner = nullptr;
    QThreadPool pool;
    // The memory of the pictures being converted: a picture waits until its share fits the budget.
    std::mutex memory_mutex;
    std::condition_variable memory_freed;
    qint64 memory_in_use = 0;
    qint64 memory_peak = 0;

    // Reserves a picture's share of the memory budget for as long as the object lives; the
    // constructor blocks the worker until the share fits.
    struct MemoryHold {
        MemoryHold(Shared& s, qint64 bytes)
            : s(s), bytes(bytes)
        {
            std::unique_lock lock(s.memory_mutex);
            // The test for 0 lets a picture larger than the whole budget run alone; without it
            // that picture would wait forever. With a budget of 512 MiB and 400 in use, a picture
            // of 200 waits until enough is given back.
            s.memory_freed.wait(lock, [&] { return s.memory_in_use == 0 || s.memory_in_use + bytes <= s.in.memory_budget; });
            s.memory_in_use += bytes;
            s.memory_peak = std::max(s.memory_peak, s.memory_in_use);
        }
        ~MemoryHold()
        {
            {
                std::lock_guard lock(s.memory_mutex);
                s.memory_in_use -= bytes;
            }
            // All waiters are woken because their shares differ: a single one woken might still
            // not fit while another would.
            s.memory_freed.notify_all();
        }
        Shared& s;
        qint64 bytes;
    };

    // Returns "" or the reason for a refusal. `written` is shared by the jobs of one group and
    // says that their common target is in place by now; `left_out` is set instead of a reason when
    // the source is no regular file.
    QString convert(const Job& job, bool& written, ProjectFileKind& left_out)
    {
        if (job.same_file)
            return {};
        // Without overwriting, the second of two sources with one target finds it in place as soon
        // as the first was written, although the listing did not have it.
        const bool exists = job.existed || written;
        if (!in.overwrite && exists) {
            // Left in place, under the name the pages refer to.
            if (!written && !job.replaced.isEmpty() && !QFile::rename(job.replaced, job.target_path))
                return QStringLiteral("rename %1: failed").arg(QFileInfo(job.replaced).fileName());
            written = true;
            return {};
        }
        // Never through a link, also not one that took the picture's place after the listing.
        QFile source;
        ProjectFileKind kind = ProjectFileKind::Regular;
        if (const Result<void> opened = open_project_file(source, in.source, job.name, &kind); !opened) {
            // A link or device goes to the list of skipped files and does not count as an error; a
            // missing or unreadable file is a refusal.
            if (kind != ProjectFileKind::Regular && kind != ProjectFileKind::Missing) {
                left_out = kind;
                return {};
            }
            return QStringLiteral("Bild nicht lesbar (%1)").arg(opened.error());
        }
        source.close();
        // Sized by what its header says, whatever its name: a PNG named .BMP is counted and
        // scaled by its own size, never as 0 x 0. The header is read in a decoder, never here.
        const PictureHeaderAnswer header = read_picture_header_in_decoder(path_join(in.source, job.name), LinkRule::Refuse);
        if (!header.why.isEmpty())
            return QStringLiteral("Bild nicht lesbar (%1)").arg(header.why);
        // At ratio 1 no size has to be calculated, so a header without one is accepted there.
        if (!header.own.isValid() && (in.ratio_h != 1.0 || in.ratio_v != 1.0))
            return QStringLiteral("Bild nicht lesbar (keine Größe im Kopf)");
        if (header.format.isEmpty())
            return QStringLiteral("Bild nicht lesbar (kein bekanntes Bildformat)");
        // With the size unknown, the largest permitted picture is assumed, so that the reservation
        // is rather too high than too low.
        const QSize own = header.own.isValid() ? header.own : QSize(kMaxPictureSide, kMaxPictureSide);
        const QSize size = picture_export_size(own, in.ratio_h, in.ratio_v);
        // convert_picture_file() refuses such a size before decoding, so it reserves nothing and
        // need not wait for the memory of others.
        const bool refused_unread = size.width() > kMaxScaledPictureSide || size.height() > kMaxScaledPictureSide;
        // Held until the function returns, and so through decoding, scaling, encoding and writing.
        const MemoryHold hold(*this, refused_unread ? 0 : picture_memory(own, size));
        // A link that took the picture's place since the open is refused, never followed.
        const QString refused = convert_picture_file(path_join(in.source, job.name), job.target_path, size,
                                                     written ? QString() : job.replaced, LinkRule::Refuse);
        // After a failure the flag stays as it was, so the next picture of the group still deals
        // with the file in other case.
        if (refused.isEmpty())
            written = true;
        return refused;
    }

    void notify()
    {
        // The condition variable wakes a blocked wait(); the queued call below serves an owner
        // that runs an event loop, and brings deliver() onto the owner's thread.
        changed.notify_all();
        if (post.load())
            QMetaObject::invokeMethod(owner, [o = owner] { o->deliver(); }, Qt::QueuedConnection);
    }

    void run_group(const std::vector<qsizetype>& group)
    {
        bool written = false;
        for (const qsizetype i : group) {
            Outcome o;
            o.done = true;
            // A cancelled run still records an outcome for every remaining job; deliver() stops at
            // the first job without one and would never reach the end.
            if (stop.load())
                o.skipped = true;
            else
                o.refused = convert(jobs[size_t(i)], written, o.left_out);
            {
                std::lock_guard lock(mutex);
                outcomes[size_t(i)] = o;
            }
            notify();
        }
        bool last = false;
        {
            std::lock_guard lock(mutex);
            // Counted down under the lock, so exactly one task sees 0 and does the closing work.
            last = --groups_left == 0;
        }
        if (!last)
            return;
        // Outside the lock, because a sync can take long and deliver() needs the mutex meanwhile.
        sync_folder(in.destination);
        {
            std::lock_guard lock(mutex);
            all_done = true;
        }
        notify();
    }
};

PictureConversion::PictureConversion(QObject* parent)
    : QObject(parent)
{
}

PictureConversion::~PictureConversion()
{
    if (shared_) {
        shared_->stop = true;
        shared_->pool.waitForDone();
    }
}

bool PictureConversion::running() const
{
    return !finished_;
}

void PictureConversion::cancel()
{
    if (shared_)
        shared_->stop = true;
}

void PictureConversion::start(const PictureRunInput& in)
{
    // A run still under way is cancelled and waited for; its undelivered messages are dropped with
    // its Shared block.
    if (shared_) {
        shared_->stop = true;
        shared_->pool.waitForDone();
    }
    auto s = std::make_shared<Shared>();
    s->in = in;
    s->owner = this;
    shared_ = s;
    result_ = {};
    next_ = 0;
    finished_ = false;
    bool nothing_to_do = true;
    if (!picture_writer_available(in.target)) {
        // With no jobs and all_done set, the deliver() queued at the end goes straight to
        // finished(), so this failure ends like an ordinary run.
        result_.result = 1;
        s->all_done = true;
    } else {
        // Regular files only: a link, FIFO or device is named, never read.
        ProjectFiles listed = list_project_files(in.source, QStringLiteral("*.bmp"));
        const QStringList files = listed.files;
        listed.files.clear();
        result_.skipped = listed;
        // One listing of the destination: every name lookup below is a hash lookup.
        const QHash<QString, QString> present = files_by_folded_name(in.destination);
        // Canonical paths make two spellings of one folder, or a link to it, compare equal. The
        // path is empty for a folder that does not exist, which must not count as a match.
        const QString source_dir = QFileInfo(in.source).canonicalFilePath();
        const bool same_dir = !source_dir.isEmpty() && source_dir == QFileInfo(in.destination).canonicalFilePath();
        QHash<QString, qsizetype> group_of;
        for (const QString& name : files) {
            Shared::Job job;
            job.name = name;
            job.target_name = picture_export_name(name, in.target);
            job.target_path = path_join(in.destination, job.target_name);
            const QString folded = job.target_name.toCaseFolded();
            const QString found = present.value(folded);
            job.existed = !found.isEmpty();
            // The destination has the name in other case, for example "p3.PNG" for "P3.png"; that
            // file is removed or renamed so that the pages' spelling is the one left.
            if (job.existed && found != job.target_name)
                job.replaced = path_join(in.destination, found);
            job.same_file = same_dir && job.target_name.compare(name, Qt::CaseInsensitive) == 0;
            // Pictures that land on one file (names differing in case) run in list order on one thread.
            const auto g = group_of.constFind(folded);
            if (g == group_of.cend()) {
                group_of.insert(folded, qsizetype(s->groups.size()));
                s->groups.push_back({qsizetype(s->jobs.size())});
            } else {
                s->groups[size_t(*g)].push_back(qsizetype(s->jobs.size()));
            }
            s->jobs.push_back(std::move(job));
        }
        // Sized before the first task starts: the workers index into `outcomes`, and the tasks
        // keep references into `groups`, so neither vector may grow from here on.
        s->outcomes.resize(s->jobs.size());
        s->groups_left = int(s->groups.size());
        s->all_done = nothing_to_do = s->groups.empty();
        s->pool.setMaxThreadCount(in.threads > 0 ? in.threads : QThread::idealThreadCount());
        for (const auto& group : s->groups)
            s->pool.start([s = s.get(), &group] { s->run_group(group); });
    }
    // No worker will call notify() in this case. Queued rather than called, so that finished()
    // does not arrive before start() has returned.
    if (nothing_to_do)
        QMetaObject::invokeMethod(this, &PictureConversion::deliver, Qt::QueuedConnection);
}

void PictureConversion::deliver()
{
    // This copy keeps the jobs alive should a slot call start() and replace shared_; the loop then
    // ends because s no longer matches.
    const std::shared_ptr<Shared> s = shared_;
    if (!s)
        return;
    const qsizetype count = qsizetype(s->jobs.size());
    bool done_here = false; // a slot may deliver the rest (and finished()) in a nested call
    while (!finished_ && s == shared_) {
        Shared::Outcome o;
        qsizetype i = 0;
        {
            // Held only to fetch one outcome and released before the signals, so slots run without
            // the lock and may call back into this object.
            std::lock_guard lock(s->mutex);
            if (next_ >= count) {
                if (!s->all_done)
                    return;
                // Only the call that ends the run sets done_here, so finished() is sent once even
                // when calls are nested.
                finished_ = done_here = true;
                std::lock_guard memory(s->memory_mutex);
                result_.peak_memory = s->memory_peak;
                break;
            }
            // Stops at the first gap: if picture 3 is done before picture 2, its messages wait
            // until 2 has its outcome.
            if (!s->outcomes[size_t(next_)].done)
                return;
            o = s->outcomes[size_t(next_)];
            // Advanced before any signal goes out, so a nested call continues with the next
            // picture and does not repeat this one.
            i = next_++;
        }
        const Shared::Job& job = s->jobs[size_t(i)];
        if (o.skipped) {
            result_.cancelled = true;
            continue;
        }
        if (o.left_out != ProjectFileKind::Regular) {
            result_.skipped.skip(job.name, o.left_out);
            continue;
        }
        // Sent once the outcome is known, not when the worker begins, and for refused pictures
        // too.
        Q_EMIT file_started(job.target_name);
        if (!o.refused.isEmpty()) {
            result_.result = 2;
            result_.refused << job.name + QStringLiteral(": ") + o.refused;
            continue;
        }
        // Also counts pictures left in place because overwriting is off or because source and
        // target are one file.
        ++result_.converted;
        // Goes by the position in the list, cut to a whole number: the second of three pictures
        // gives 66, even if the first was refused.
        Q_EMIT progress(int(100.0 / double(count) * double(i + 1)));
    }
    if (done_here)
        Q_EMIT finished();
}

void PictureConversion::wait()
{
    const std::shared_ptr<Shared> s = shared_;
    if (!s)
        return;
    s->post = false;
    while (!finished_ && s == shared_) {
        deliver();
        if (finished_ || s != shared_)
            break;
        std::unique_lock lock(s->mutex);
        // The condition is tested under the lock before sleeping, so an outcome recorded since
        // deliver() returned is not missed. Once every job is delivered, only all_done is left to
        // wait for.
        s->changed.wait(lock, [&] {
            return next_ < qsizetype(s->jobs.size()) ? s->outcomes[size_t(next_)].done : s->all_done;
        });
    }
    s->post = true;
}

PictureRunResult convert_all_pictures(const PictureRunInput& in, const std::function<void(const QString&, int)>& progress)
{
    PictureConversion run;
    if (progress) {
        QObject::connect(&run, &PictureConversion::file_started, [&](const QString& name) { progress(name, -1); });
        QObject::connect(&run, &PictureConversion::progress, [&](int percent) { progress(QString(), percent); });
    }
    // wait() delivers the signals directly on this thread, so the caller needs no event loop, and
    // the connected lambdas may refer to `progress` because `run` ends within this function.
    run.start(in);
    run.wait();
    return run.result();
}

} // namespace kvl
