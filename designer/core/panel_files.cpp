/*
 * Keeps the element files of an open project, made of fixed-length records, and reads and writes
 * them by record number. RecordFile does the byte work and derives its record count from a cached
 * length, which has to follow each write that lengthens the file. PanelFiles opens three of these
 * together, turns raw records into typed ones and announces failed writes. A new button or slider
 * passes check_slot, then append, then take_slot, which enters it in its page. The project record
 * has a file of its own, handled by free functions that keep nothing open.
 */
#include "designer/core/panel_files.h"

#include "common/atomic_file.h"
#include "common/record_damage.h"
#include "common/records.h"
#include "common/text_utils.h"
#include "common/utilities.h"

#include <QFileInfo>

namespace kvl {

namespace {

QString file_problem(const QFile& f, const QString& path, const QString& what)
{
    return QStringLiteral("%1: %2 (%3)").arg(QFileInfo(path).fileName(), what, f.errorString());
}

} // namespace

// ---- RecordFile ----

RecordFile::RecordFile(int record_size)
    : size_(record_size)
{
}

RecordFile::~RecordFile()
{
    close();
}

// A symbolic link skips the write-permission test, so that reopen refuses it as a link. A refusal
// comes after close(), so the file opened before is no longer open.
WriteResult RecordFile::open(const QString& path)
{
    close();
    // Root could write a file without write bits: the element files keep the rule of the other writers.
    if (!QFileInfo(path).isSymLink() && file_is_read_only(path))
        return WriteResult::failure(QStringLiteral("%1: die Datei ist schreibgeschützt").arg(QFileInfo(path).fileName()));
    return reopen(path);
}

// Shared by open and update_all; the latter comes here directly to get hold of the file it has
// just put in place. After a failure no path and no records remain.
WriteResult RecordFile::reopen(const QString& path)
{
    // A link in the file's place is refused: no write or repair reaches a file outside the project.
    path_ = path;
    if (const WriteResult opened = open_record_file(file_, path, true); !opened) {
        path_.clear();
        length_ = 0;
        return WriteResult::failure(QStringLiteral("%1: kann nicht geöffnet werden (%2)")
                                        .arg(QFileInfo(path).fileName(), opened.error()));
    }
    // Past the format's limit nothing is read: the file is refused before anything walks it.
    if (const QString big = record_file_too_big(file_.size(), size_); !big.isEmpty()) {
        file_.close();
        path_.clear();
        length_ = 0;
        return WriteResult::failure(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), big));
    }
    length_ = file_.size();
    return {};
}

void RecordFile::close()
{
    if (file_.isOpen())
        file_.close();
    length_ = 0;
}

qint64 RecordFile::count() const
{
    if (!file_.isOpen() || size_ <= 0)
        return 0;
    // Integer division drops a piece at the end: with 100-byte records and 250 bytes, count() is 2
    // and trailing() is 50. Both use length_ and do not ask the disk.
    return length_ / size_;
}

int RecordFile::trailing() const
{
    if (!file_.isOpen() || size_ <= 0)
        return 0;
    return int(length_ % size_);
}

WriteResult RecordFile::complete_last_record()
{
    const int cut = trailing();
    if (cut == 0)
        return {};
    // The piece becomes record count() + 1. With 100-byte records and 250 bytes, 50 zero bytes are
    // written at offset 250, and length_ becomes 300 only when write and flush have succeeded.
    const qint64 n = count() + 1;
    if (!file_.seek(length_) || file_.write(QByteArray(size_ - cut, '\0')) != size_ - cut || !file_.flush())
        return WriteResult::failure(file_problem(file_, path_, QStringLiteral("Datensatz %1 nicht ergänzt").arg(n)));
    length_ = n * size_;
    return {};
}

Result<QByteArray> RecordFile::read(qint64 n)
{
    if (!file_.isOpen())
        return Failure{QStringLiteral("keine Datei geöffnet")};
    if (!valid_id(n))
        return file_failure(path_, QStringLiteral("kein Datensatz %1 (%2 Sätze)").arg(n).arg(count()));
    if (!file_.seek((n - 1) * size_))
        return file_failure(path_, QStringLiteral("Datensatz %1 nicht lesbar").arg(n), file_.errorString());
    QByteArray b = file_.read(size_);
    if (b.size() != size_)
        return file_failure(path_, QStringLiteral("Datensatz %1 nicht lesbar").arg(n), file_.errorString());
    return b;
}

QByteArray RecordFile::read_all()
{
    const qint64 n = count();
    if (n <= 0 || !file_.seek(0))
        return {};
    QByteArray all = file_.read(n * size_);
    // If the read brings less than asked for, the cut-off rest goes, so a caller can step through
    // the result in units of size_.
    all.truncate(all.size() - all.size() % size_);
    return all;
}

// Makes the record exactly size_ bytes long, cutting a longer one and filling a shorter one with
// zeros, so the neighbours keep their places. n is not checked here: update admits only existing
// records, and append passes count() + 1.
WriteResult RecordFile::write_at(qint64 n, const QByteArray& record)
{
    QByteArray b = record.left(size_);
    if (b.size() < size_)
        b.append(QByteArray(size_ - b.size(), '\0'));
    if (!file_.seek((n - 1) * size_) || file_.write(b) != b.size() || !file_.flush())
        return WriteResult::failure(file_problem(file_, path_, QStringLiteral("Datensatz %1 nicht geschrieben").arg(n)));
    length_ = qMax(length_, n * size_);
    return {};
}

WriteResult RecordFile::update(qint64 n, const QByteArray& record)
{
    if (!file_.isOpen())
        return WriteResult::failure(QStringLiteral("Keine Projektdatei geöffnet"));
    if (!valid_id(n))
        return WriteResult::failure(
            file_problem(file_, path_, QStringLiteral("Datensatz %1 gibt es nicht").arg(n)));
    return write_at(n, record);
}

WriteResult RecordFile::update_all(const QByteArray& records)
{
    if (!file_.isOpen())
        return WriteResult::failure(QStringLiteral("Keine Projektdatei geöffnet"));
    // Only whole records may come in, and no more than the file has, so this never adds records.
    // Fewer are allowed: the ones behind them are taken over from the file.
    if (records.size() % size_ != 0 || records.size() > count() * size_)
        return WriteResult::failure(file_problem(file_, path_, QStringLiteral("Datensätze passen nicht in die Datei")));
    // The whole file is replaced at once, so a crash leaves either the old or the new records.
    QByteArray all = records;
    if (!file_.seek(records.size()))
        return WriteResult::failure(file_problem(file_, path_, QStringLiteral("Datensätze nicht geschrieben")));
    all += file_.readAll(); // the records after the changed ones, and a short piece at the end
    // A copy is needed because reopen clears path_ on failure and still has to name the file in
    // its message; a reference to path_ would be empty by then.
    const QString path = path_;
    if (WriteResult r = write_file_atomic(path, all); !r)
        return r;
    // Keep working on the new file.
    file_.close();
    // The handle closed above belonged to the replaced file; writes through it would not have
    // reached the new one.
    return reopen(path);
}

RecordFile::Appended RecordFile::append(const QByteArray& record)
{
    Appended a;
    if (!file_.isOpen()) {
        a.result = WriteResult::failure(QStringLiteral("Keine Projektdatei geöffnet"));
        return a;
    }
    const qint64 n = count() + 1;
    if (n > kMaxRecords) {
        a.result = WriteResult::failure(QStringLiteral("%1: mehr als %2 Einträge sind nicht möglich")
                                           .arg(QFileInfo(path_).fileName())
                                           .arg(kMaxRecords));
        return a;
    }
    // A short piece at the end (an interrupted write) is overwritten by the new record.
    a.result = write_at(n, record);
    if (a.result)
        a.number = n;
    return a;
}

// ---- PanelFiles ----

const QString PanelFiles::kPageFile = QStringLiteral("RVP_PAGE.DAT");
const QString PanelFiles::kButtonFile = QStringLiteral("RVP_BUTTON.DAT");
const QString PanelFiles::kSliderFile = QStringLiteral("RVP_LEVEL.DAT");
const QString PanelFiles::kProjectFile = QStringLiteral("RVP_PROJECT.RVP");

PanelFiles::PanelFiles(QObject* parent)
    : QObject(parent)
{
}

namespace {
// Looking without case first keeps a case-sensitive file system from getting a second, empty file
// beside one named rvp_page.dat.
QString existing_or_new(const QString& folder, const QString& name)
{
    const QString found = find_file_nocase(folder, name);
    return found.isEmpty() ? path_join(folder, name) : found;
}
} // namespace

WriteResult PanelFiles::open(const QString& folder)
{
    close();
    folder_ = folder;
    damage_.clear();
    // If one file is refused, the ones opened before it are closed too, so is_open(), which looks
    // at the pages only, speaks for all three.
    for (auto [file, name] : {std::pair{&pages_, kPageFile}, {&buttons_, kButtonFile}, {&sliders_, kSliderFile}}) {
        const WriteResult r = file->open(existing_or_new(folder, name));
        if (!r) {
            close();
            return report(r);
        }
        if (file->trailing() > 0) {
            // Taken before the padding, since complete_last_record brings trailing() to 0 and
            // raises count(). A failed padding is noted in damage_ and does not stop the opening.
            const qint64 length = file->count() * file->record_size() + file->trailing();
            damage_ << record_file_cut_note(QFileInfo(file->path()).fileName(), length, file->record_size());
            const WriteResult completed = file->complete_last_record();
            damage_ << (completed ? QStringLiteral("Der Datensatz wurde mit Nullbytes aufgefüllt; "
                                                   "was sich lesen ließ, bleibt erhalten.")
                                  : completed.error());
        }
    }
    return {};
}

void PanelFiles::close()
{
    pages_.close();
    buttons_.close();
    sliders_.close();
}

// Passes the result through, so a caller can announce and return in one expression.
WriteResult PanelFiles::report(const WriteResult& r)
{
    if (!r)
        Q_EMIT write_failed(r.error());
    return r;
}

namespace {
// A record is the one at its place in the file. An ID field that says otherwise (a file of
// another writer) is set to the place, so the record's write-back cannot land on another one.
template <typename T>
Result<T> record_at(RecordFile& file, qint64 id)
{
    const auto b = file.read(id);
    if (!b)
        return Failure{b.error()};
    T r = T::read(*b);
    r.ID = decltype(r.ID)(id);
    return r;
}
} // namespace

Result<SEITE_Typ> PanelFiles::read_page(qint64 id)
{
    return record_at<SEITE_Typ>(pages_, id);
}

Result<TASTE_Typ> PanelFiles::read_button(qint64 id)
{
    return record_at<TASTE_Typ>(buttons_, id);
}

Result<REGLER_Typ> PanelFiles::read_slider(qint64 id)
{
    return record_at<REGLER_Typ>(sliders_, id);
}

WriteResult PanelFiles::write_page(const SEITE_Typ& s)
{
    return report(pages_.update(s.ID, s.write()));
}

WriteResult PanelFiles::write_button(const TASTE_Typ& t)
{
    return report(buttons_.update(t.ID, t.write()));
}

WriteResult PanelFiles::write_slider(const REGLER_Typ& r)
{
    return report(sliders_.update(r.ID, r.write()));
}

// Run before an element is appended, so that a full or missing page is refused while nothing has
// been written yet.
WriteResult PanelFiles::check_slot(qint64 page_id)
{
    const auto page = read_page(page_id);
    if (!page)
        return WriteResult::failure(QStringLiteral("Seite %1 gibt es nicht").arg(page_id));
    // The two tests count differently: element_count() goes by used(), free_slot() by an ID of 0.
    // Both must find room.
    if (page->element_count() >= SEITE_Typ::kMaxElements || page->free_slot() < 0)
        return WriteResult::failure(QStringLiteral("Seite kann insgesamt nur 255 Bedienelemente aufnehmen"));
    return {};
}

// Reads the page afresh and changes one slot, leaving its other fields as stored. It calls
// pages_.update and not write_page because the callers announce the result; otherwise write_failed
// would be emitted twice.
WriteResult PanelFiles::take_slot(qint64 page_id, const QString& kind, qint32 id)
{
    auto page = read_page(page_id);
    if (!page)
        return WriteResult::failure(QStringLiteral("Seite %1 gibt es nicht").arg(page_id));
    const int k = page->free_slot();
    if (k < 0)
        return WriteResult::failure(QStringLiteral("Seite kann insgesamt nur 255 Bedienelemente aufnehmen"));
    page->Slots[size_t(k)] = {kind, id};
    return pages_.update(page_id, page->write());
}

WriteResult PanelFiles::append_page(SEITE_Typ& s)
{
    const qint64 id = pages_.count() + 1;
    // The limit is tested before the cast to qint16, which could turn a larger number into a wrong
    // ID. The empty record is never written; the call only fetches the refusal.
    if (id > kMaxRecordId) // append refuses it and says why
        return report(pages_.append(QByteArray()).result);
    s.ID = qint16(id);
    return report(pages_.append(s.write()).result);
}

WriteResult PanelFiles::append_button(TASTE_Typ& t)
{
    if (const WriteResult slot = check_slot(t.PageID); !slot)
        return report(slot);
    const qint64 id = buttons_.count() + 1;
    if (id > kMaxRecordId)
        return report(buttons_.append(QByteArray()).result);
    t.ID = qint16(id);
    if (const WriteResult r = buttons_.append(t.write()).result; !r)
        return report(r);
    // The element goes to the file first and its slot second, so a page does not name an element
    // before its record exists.
    return report(take_slot(t.PageID, QStringLiteral("BU"), t.ID));
}

WriteResult PanelFiles::append_slider(REGLER_Typ& g)
{
    if (const WriteResult slot = check_slot(g.PageID); !slot)
        return report(slot);
    const qint64 id = sliders_.count() + 1;
    if (id > kMaxRecordId)
        return report(sliders_.append(QByteArray()).result);
    g.ID = qint16(id);
    if (const WriteResult r = sliders_.append(g.write()).result; !r)
        return report(r);
    return report(take_slot(g.PageID, QStringLiteral("LE"), g.ID));
}

// ---- project record ----

QString project_record_path(const QString& folder)
{
    return existing_or_new(folder, PanelFiles::kProjectFile);
}

WriteResult PROJEKT_Datei_schreiben(const QString& path, const PROJEKT_Typ& record)
{
    AtomicFileWriter w(path);
    if (w.open() && w.write(record.write()) && w.commit())
        return {};
    QString why = w.error();
    if (file_is_read_only(path))
        why = QStringLiteral("schreibgeschützt");
    return WriteResult::failure(QStringLiteral("%1: %2").arg(path, why));
}

Result<PROJEKT_Typ> read_project_record(const QString& path)
{
    const Result<QByteArray> b = read_record(path, PROJEKT_Typ::kSize, 1);
    if (!b)
        return Failure{b.error()};
    return PROJEKT_Typ::read(*b);
}

std::optional<PROJEKT_Typ> project_record_of(const QByteArray& bytes)
{
    if (bytes.size() < PROJEKT_Typ::kSize)
        return std::nullopt;
    return PROJEKT_Typ::read(bytes.left(PROJEKT_Typ::kSize));
}

Result<PROJEKT_Typ> PROJEKT_Datei_pruefen(const QString& path, const QString& ed_dev_ip)
{
    auto p = read_project_record(path);
    if (!p)
        return p;
    if (!p->valid())
        return file_failure(path, QStringLiteral("keine Projektdatei (Kennung \"RVP_\" fehlt)"));
    // p already carries the address when the write-back fails, so the caller gets it either way,
    // and the next check tries to store it again.
    if (trim_blanks(p->PanelIP).isEmpty()) {
        p->PanelIP = trim_blanks(ed_dev_ip);
        PROJEKT_Datei_schreiben(path, *p);
    }
    return p;
}

} // namespace kvl
