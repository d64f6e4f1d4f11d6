/*
 * Cuts a raw listing into lines and each line into columns by counting runs of blanks, then builds
 * the pane rows from the columns. The position finder serves all columns: field 9 decides whether
 * a line counts and gives the name, and fields 5 to 8 are looked up only for files. Folder and
 * file rows are gathered in separate lists and joined behind the up row at the end, so the order
 * within each group stays that of the server. Repeated cell texts go through a small cache that
 * lives for one call.
 */
#include "transfer/ftp_listing.h"

#include "common/language.h"
#include "transfer/ftp_names.h"

#include <QHash>
#include <QStringList>

namespace kvl {

// Only the first blank of a run counts as a field change, which after_text keeps track of. For "ab
// cd" and n = 2 the blank at index 2 gives 4, the 1-based position of the second blank. When a
// line ends with the blank that opens field n, the result is one past the line's end, so callers
// must check it against the size.
int check_StartPosofBlock(const QString& line, int n)
{
    int field = 1;
    bool after_text = true;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char(' ')) {
            if (after_text) {
                ++field;
                if (field == n) return i + 2; // the position after this blank, 1-based
            }
            after_text = false;
        } else {
            after_text = true;
        }
    }
    return 0;
}

namespace {

// The comparison ignores case: "Mar" gives "03". A text that is none of the twelve English short
// names comes back unchanged and so appears in the date cell as the server wrote it.
QString month_number(const QString& month)
{
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const QString up = month.toUpper();
    for (int i = 0; i < 12; ++i)
        if (up == QLatin1String(kMonths[i])) return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    return month;
}

// The text of a field that starts at 1-based position p (up to the next field's start).
QString field_text(const QString& line, int p, int next)
{
    // The result keeps the blanks up to the next field's start, so callers trim it. A next of 0
    // takes the rest of the line.
    if (p <= 0) return {};
    return next > 0 ? line.mid(p - 1, next - p) : line.mid(p - 1);
}

// Equal cell texts share one string: a large listing repeats its dates and types.
class CellTexts {
public:
    QString operator()(const QString& text)
    {
        // QString shares its buffer between copies, so handing back the stored string lets the
        // equal new one be freed.
        auto it = seen_.constFind(text);
        if (it != seen_.constEnd()) return *it;
        // The limit bounds the cache when nearly every text differs, as sizes may. Beyond it new
        // texts are returned unshared, while those already stored are still found.
        if (seen_.size() < 4096) seen_.insert(text, text);
        return text;
    }

private:
    QHash<QString, QString> seen_;
};

} // namespace

FtpListing Make_FTP_FileList(const QByteArray& listing)
{
    FtpListing out;
    QList<FtpRow> folders, files;
    bool up_written = false;
    CellTexts shared;
    qsizetype start = 0;
    while (start < listing.size()) {
        const qsizetype lf = listing.indexOf('\n', start);
        qsizetype end = lf < 0 ? listing.size() : lf;
        // The next start is fixed before a CR is taken off the end, and is past the size after a
        // last line without LF, which ends the loop.
        const qsizetype next = end + 1;
        // The check end > start keeps an empty line from looking at a byte before its own start.
        if (end > start && listing[end - 1] == '\r') --end;
        // Bytes that are no UTF-8 stay as they came: the name is requested by them.
        const QString line = ftp_text_from_bytes(QByteArray::fromRawData(listing.constData() + start, end - start));
        // Advancing here, before the first continue, keeps skipped lines from being read again
        // forever.
        start = next;
        const int p9 = check_StartPosofBlock(line, 9);
        // The second test drops a line that ends right after the blank behind field 8, where the
        // name would be empty.
        if (p9 == 0 || p9 > line.size()) continue;
        // The name is the whole rest of the line, so blanks inside it survive.
        const QString name = line.mid(p9 - 1);
        if (line.startsWith(QLatin1Char('d'))) {
            if (name == QLatin1String(".")) continue;
            if (name == QLatin1String("..")) {
                if (up_written) continue;
                up_written = true;
                FtpRow up;
                up.kind = FtpRow::Kind::Up;
                up.name = name;
                up.name_cell = QStringLiteral(" ..");
                up.info_cell = QStringLiteral("{UP}");
                up.icon = FileIcon::Up;
                // At this point rows holds nothing else, since folders and files are still in
                // their own lists; the up row therefore comes first wherever ".." stood in the
                // listing.
                out.rows.prepend(up);
                continue;
            }
            FtpRow f;
            f.kind = FtpRow::Kind::Folder;
            f.name = name;
            f.name_cell = QLatin1Char('[') + name + QLatin1Char(']');
            f.info_cell = name;
            f.icon = FileIcon::Folder;
            f.bold = true;
            folders.append(std::move(f));
            continue;
        }
        if (name == QLatin1String(".")) continue;
        // Field 9 was found, so fields 5 to 8 exist and these positions are above 0; the p - 1
        // offsets below rely on that.
        const int p5 = check_StartPosofBlock(line, 5);
        const int p6 = check_StartPosofBlock(line, 6);
        const int p7 = check_StartPosofBlock(line, 7);
        const int p8 = check_StartPosofBlock(line, 8);
        FtpRow f;
        f.kind = FtpRow::Kind::File;
        f.name = name;
        f.name_cell = name;
        const QString size = field_text(line, p5, p6).trimmed();
        bool ok = false;
        f.size = size.toLongLong(&ok);
        // A field that is no number or does not fit 64 bits counts as 0, while the size cell still
        // shows the text as listed.
        if (!ok || f.size < 0) f.size = 0;
        f.size_cell = shared(size + QStringLiteral("  "));
        // The fixed widths fit columns padded with blanks, because a position lies on the second
        // blank: "Mar  5  2023" gives day " 5" and time " 2023", hence "0000-03- 5/ 2023"; "Mar 15
        // 12:30" gives "0000-03-15/12:30".
        f.date_cell = shared(QStringLiteral("0000-") + month_number(line.mid(p6 - 1, 3)) + QLatin1Char('-') +
                             line.mid(p7 - 1, 2) + QLatin1Char('/') + line.mid(p8 - 1, 5));
        f.type_cell = shared(file_type_text(name));
        f.icon = file_icon_for(name);
        files.append(std::move(f));
    }
    // The counts must be taken before the folder list is emptied below. The up row is in neither
    // of them.
    out.folders = int(folders.size());
    out.files = int(files.size());
    out.rows.reserve(out.rows.size() + folders.size() + files.size());
    for (FtpRow& f : folders) out.rows.append(std::move(f));
    folders = {};
    for (FtpRow& f : files) out.rows.append(std::move(f));
    return out;
}

QString ftp_count_label(int files, int folders)
{
    return QString::number(files) + QLatin1Char(' ') + text(590, QStringLiteral("Datei(en)")) + QStringLiteral("  /  ") +
           QString::number(folders) + QLatin1Char(' ') + text(591, QStringLiteral("Ordner"));
}

} // namespace kvl
