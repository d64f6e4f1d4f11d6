#pragma once
#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "common/atomic_file.h"
#include "common/records.h"
#include "designer/core/panel_records.h"

namespace kvl {


// The highest ID a 16-bit ID field holds.
constexpr qint64 kMaxRecordId = kMaxRecords;

// A file of fixed-length records kept open while a project is open. Record n (1-based)
// lies at (n - 1) * size. Every write is flushed at once, so other readers of the file
// (uploads, exports) always find it complete.
class RecordFile {
public:
    explicit RecordFile(int record_size);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens the file for reading and writing, creating it empty when missing; a file open
    // before is closed first. Refused: a symbolic link in the file's place, and a file past
    // kMaxRecords records (nothing of it is read).
    WriteResult open(const QString& path);
    void close();
    bool is_open() const { return file_.isOpen(); }
    QString path() const { return path_; }
    int record_size() const { return size_; }

    // Number of whole records; 0 while closed.
    qint64 count() const;
    // Bytes of a last record cut short; 0 when the length is a whole number of records.
    int trailing() const;
    // Fills a last record cut short with zero bytes: its data stays readable as record
    // count() and a new record is not written over it.
    WriteResult complete_last_record();
    bool valid_id(qint64 n) const { return n >= 1 && n <= count(); }
    // Record n; a failure when closed or n is not a record of the file.
    Result<QByteArray> read(qint64 n);
    // Every whole record at once (readers that walk the file).
    QByteArray read_all();
    // Rewrites record n (1..count).
    WriteResult update(qint64 n, const QByteArray& record);
    // Rewrites whole records from record 1 on (a walk over every record): the file is
    // replaced as a whole, never left half old, half new.
    WriteResult update_all(const QByteArray& records);
    // Appends a record as number count + 1; refused past kMaxRecordId.
    struct Appended {
        qint64 number = 0;
        WriteResult result;
    };
    Appended append(const QByteArray& record);

private:
    WriteResult reopen(const QString& path);
    WriteResult write_at(qint64 n, const QByteArray& record);
    int size_;
    QFile file_;
    QString path_; // file_ opened on a handle knows no name
    qint64 length_ = 0; // the file's length: only this object writes it while it is open
};

// The three element files of an open project and typed access to their records.
// A failed write is also announced by write_failed (the main window shows it).
class PanelFiles : public QObject {
    Q_OBJECT
public:
    static const QString kPageFile;    // RVP_PAGE.DAT
    static const QString kButtonFile;  // RVP_BUTTON.DAT
    static const QString kSliderFile;  // RVP_LEVEL.DAT
    static const QString kProjectFile; // RVP_PROJECT.RVP

    explicit PanelFiles(QObject* parent = nullptr);

    // Closes and reopens the three files in folder (names matched without case, created when missing).
    WriteResult open(const QString& folder);
    void close();
    bool is_open() const { return pages_.is_open(); }
    QString folder() const { return folder_; }
    // What open found wrong with the files (German notes for a message); empty when sound.
    const QStringList& damage() const { return damage_; }

    RecordFile& Datei_Seiten() { return pages_; }
    RecordFile& Datei_Tasten() { return buttons_; }
    RecordFile& Datei_Regler() { return sliders_; }

    // The record of an ID; a failure says why there is none.
    Result<SEITE_Typ> read_page(qint64 id);
    Result<TASTE_Typ> read_button(qint64 id);
    Result<REGLER_Typ> read_slider(qint64 id);
    // Writes the record at its ID.
    WriteResult write_page(const SEITE_Typ& s);
    WriteResult write_button(const TASTE_Typ& t);
    WriteResult write_slider(const REGLER_Typ& r);

    // New records: the ID becomes the record count + 1 (set in the record). An element also
    // takes the first free slot of its page (page record rewritten); a page holds at most
    // 255 elements.
    WriteResult append_page(SEITE_Typ& s);
    WriteResult append_button(TASTE_Typ& t);
    WriteResult append_slider(REGLER_Typ& r);

Q_SIGNALS:
    void write_failed(const QString& message);

private:
    WriteResult report(const WriteResult& r);
    // Puts an element into the first free slot of its page.
    WriteResult take_slot(qint64 page_id, const QString& kind, qint32 id);
    WriteResult check_slot(qint64 page_id);
    QString folder_;
    QStringList damage_;
    RecordFile pages_{SEITE_Typ::kSize};
    RecordFile buttons_{TASTE_Typ::kSize};
    RecordFile sliders_{REGLER_Typ::kSize};
};

// The project record file of a folder (an existing file of that name in any case, else RVP_PROJECT.RVP).
QString project_record_path(const QString& folder);
// PROJEKT_Datei_schreiben: writes the record as the whole file (atomically).
WriteResult PROJEKT_Datei_schreiben(const QString& path, const PROJEKT_Typ& record);
// Reads record 1 of a project file; a failure when the file is missing or shorter than a record.
Result<PROJEKT_Typ> read_project_record(const QString& path);
// The same for the bytes of a project file.
std::optional<PROJEKT_Typ> project_record_of(const QByteArray& bytes);
// PROJEKT_Datei_pruefen: the record of a valid project file ("RVP_"). A blank PanelIP is
// filled with the trimmed `ed_dev_ip` and written back (a failed write-back is ignored).
Result<PROJEKT_Typ> PROJEKT_Datei_pruefen(const QString& path, const QString& ed_dev_ip);

} // namespace kvl
