/*
 * Turns the editor's text rows into the 273-byte records of an EIB file and back, and works out
 * the file names to use. Saving goes from EibRow through EIB_Zeile to bytes behind one header;
 * loading checks the header's tag before it takes a row. Rows without a type code are left out on
 * saving, so a table with gaps comes back closed up. The file holds group number and type code,
 * and the readable address text is rebuilt from them.
 */
#include "studio/response_eib/eib_file.h"

#include "common/language.h"
#include "common/records.h"
#include "common/text_utils.h"
#include "common/utilities.h"
#include "common/vb_number.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cmath>

namespace kvl {

namespace {

// Drops the fraction and bounds the value before the cast, because casting a double outside the
// target's range is undefined: 40000.7 gives 32767, -1.9 gives -1.
qint16 clamp16(double v)
{
    return qint16(qBound(-32768.0, std::trunc(v), 32767.0));
}

quint8 clamp8(double v)
{
    return quint8(qBound(0.0, std::trunc(v), 255.0));
}

// Cuts blanks and NULs at the end only, so leading blanks and line breaks of the info text survive
// loading.
QString right_trimmed(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == QLatin1Char(' ') || s[n - 1] == QChar(0)))
        --n;
    return s.left(n);
}

} // namespace

// ---- records ----

EIB_Header EIB_Header::read(const QByteArray& record)
{
    // The order of the reads is the file layout; the 82 filler bytes from offset 191 on stay
    // unread.
    RecordReader r(record);
    EIB_Header h;
    h.Projektname = r.text(65);
    h.Revision = r.text(10);
    h.Infotext = r.text(100);
    h.Anzahl = r.i16();
    h.Kennung = r.raw(4);
    h.Phys_Adresse = r.text(10);
    return h;
}

QByteArray EIB_Header::write() const
{
    // The widths 65 + 10 + 100 + 2 + 4 + 10 + 82 add up to 273. A changed width has to be balanced
    // in the filler and repeated in read.
    RecordWriter w(kSize);
    w.text(65, Projektname).text(10, Revision).text(100, Infotext).i16(Anzahl).raw(4, Kennung);
    w.text(10, Phys_Adresse).text(82, QString());
    return w.bytes();
}

EIB_Zeile EIB_Zeile::read(const QByteArray& record)
{
    RecordReader r(record);
    EIB_Zeile z;
    z.Kurzbeschreibung = r.text_trimmed(30);
    // Bytes 30 and 31 are filler; without the skip the length and the fields after it would be
    // read two bytes early.
    r.skip(2);
    z.Syntaxlaenge = r.u8();
    z.Syntax = r.text_trimmed(kEibSyntaxWidth);
    z.Gruppenadresse = r.i16();
    z.Start_Poll = r.u8();
    z.Typcode = r.u8();
    z.Trigger_Adresse = r.i16();
    return z;
}

QByteArray EIB_Zeile::write() const
{
    RecordWriter w(kSize);
    w.text(30, Kurzbeschreibung).text(2, QString()).u8(Syntaxlaenge).text(kEibSyntaxWidth, Syntax);
    w.i16(Gruppenadresse).u8(Start_Poll).u8(Typcode).i16(Trigger_Adresse).text(4, QString());
    return w.bytes();
}

// ---- group addresses ----

int group_number(int main, int middle, int sub)
{
    return main * 2048 + middle * 256 + sub;
}

GroupAddress group_address(int number)
{
    // Undoes group_number for 0..32767: 6401 gives 6401 / 2048 = 3, the rest 257 / 256 = 1 and
    // 6401 % 256 = 1, so 3/1/1.
    return GroupAddress{number / 2048, (number % 2048) / 256, number % 256};
}

QString group_text(int number)
{
    const GroupAddress a = group_address(number);
    return QStringLiteral("%1/%2/%3").arg(a.main).arg(a.middle).arg(a.sub);
}

// ---- data types ----

const std::array<EibType, 12>& eib_types()
{
    static const std::array<EibType, 12> types{{
        {10, 902, "Schalten   (1-Bit) 0;1"},
        {11, 903, "Dimmen    (4-Bit)  0;1;9"},
        {30, 904, "Wert 0...100%             (1-Byte)"},
        {50, 905, "Wert 0...255                (1-Byte)"},
        {60, 906, "Wert -128...+127         (1-Byte)"},
        {40, 907, "Wert 0...360°               (1-Byte)"},
        {70, 908, "Wert 0...65535            (2-Byte)"},
        {80, 909, "Wert -32768...+35767 (2-Byte)"},
        {90, 910, "[EIS -Float     (2-Byte)]"},
        {100, 911, "[EIS -Zeit       (3-Byte)] hh:mm:ss"},
        {110, 912, "[EIS -Datum   (4-Byte)] dd.mm.yy"},
        {140, 913, "[IEEE -Float   (4-Byte)]"},
    }};
    return types;
}

QString eib_type_text(int code)
{
    for (const EibType& t : eib_types())
        if (t.code == code)
            return text(t.text_no, QString::fromUtf8(t.german));
    return {};
}

// ---- rows ----

bool EibRow::used() const
{
    // Cell 5 alone decides. A row with a name or command but no type code counts as unused and is
    // not saved.
    return Val(cells[5]) > 0;
}

QString eib_display_text(int number, int type_code)
{
    QString s = group_text(number);
    for (const EibType& t : eib_types())
        if (t.code == type_code)
            s += QStringLiteral("    ") + trim_blanks(text(t.text_no, QString::fromUtf8(t.german)));
    return s;
}

EibRow eib_row_from_record(const EIB_Zeile& z)
{
    EibRow r;
    r[1] = z.Kurzbeschreibung;
    // Cell 2 is not in the record; it is made anew from number and type code, with the type text
    // that text() gives now.
    r[2] = eib_display_text(z.Gruppenadresse, z.Typcode);
    r[3] = z.Syntax;
    r[4] = QString::number(z.Gruppenadresse);
    r[5] = QString::number(z.Typcode);
    r[6] = QString::number(z.Start_Poll);
    r[7] = QString::number(z.Trigger_Adresse);
    return r;
}

EIB_Zeile eib_record_from_row(const EibRow& row)
{
    EIB_Zeile z;
    z.Kurzbeschreibung = trim_blanks(row[1]);
    // Cut before the length is taken, so Syntaxlaenge matches the stored text and, at 230 at most,
    // fits its one byte.
    z.Syntax = trim_blanks(row[3]).left(kEibSyntaxWidth);
    z.Syntaxlaenge = quint8(z.Syntax.size());
    z.Gruppenadresse = clamp16(Val(row[4]));
    z.Typcode = clamp8(Val(row[5]));
    z.Start_Poll = clamp8(Val(row[6]));
    z.Trigger_Adresse = clamp16(Val(row[7]));
    return z;
}

// ---- files ----

QByteArray eib_file_bytes(const EibHeaderTexts& texts, const std::vector<EibRow>& rows, int* written)
{
    // The rows come first because the header needs their count. With rows 1, 5 and 9 used, Anzahl
    // is 3 and the file has 4 * 273 = 1092 bytes.
    QByteArray body;
    int n = 0;
    for (size_t i = 0; i < rows.size() && i < size_t(kEibRows); ++i) {
        if (!rows[i].used())
            continue;
        body += eib_record_from_row(rows[i]).write();
        ++n;
    }
    EIB_Header h;
    h.Projektname = trim_blanks(texts.name);
    h.Revision = texts.revision;
    h.Infotext = texts.info;
    h.Anzahl = qint16(n);
    h.Kennung = kEibTag;
    // Fewer than 5 characters leave the field blank; the shortest full address, such as 1.1.1, has
    // 5. Loading applies the same limit.
    const QString phys = trim_blanks(texts.phys);
    if (phys.size() >= 5)
        h.Phys_Adresse = phys;
    if (written)
        *written = n;
    return h.write() + body;
}

Result<int> EIB_Datei_speichern(const QString& path, const EibHeaderTexts& texts, const std::vector<EibRow>& rows)
{
    // The bytes are complete before the file is touched. The table's changed mark is not cleared
    // here; EibTable::mark_saved does that.
    int written = 0;
    const QByteArray bytes = eib_file_bytes(texts, rows, &written);
    if (const WriteResult w = write_file_atomic(trim_blanks(path), bytes); !w)
        return Failure{w.error()};
    return written;
}

Result<EibFileContent> EIB_Datei_laden(const QString& path)
{
    const QString p = trim_blanks(path);
    const QList<QByteArray> records = read_all_records(p, kEibRecordSize);
    if (records.isEmpty())
        return missing_record(p, kEibRecordSize, 1);
    const EIB_Header h = EIB_Header::read(records.front());
    if (h.Kennung != kEibTag)
        return file_failure(p, QStringLiteral("keine EIB-Datei"));
    EibFileContent load;
    load.texts.name = trim_blanks(h.Projektname);
    load.texts.revision = trim_blanks(h.Revision);
    load.texts.info = right_trimmed(h.Infotext);
    const QString phys = trim_blanks(h.Phys_Adresse);
    load.phys_valid = phys.size() > 4;
    if (load.phys_valid)
        load.texts.phys = phys;
    // Record 0 is the header. The header's Anzahl is not consulted, the records themselves are
    // counted: 253 records give 250 rows and dropped = 2.
    for (qsizetype k = 1; k < records.size(); ++k) {
        if (int(load.rows.size()) >= kEibRows) {
            ++load.dropped;
            continue;
        }
        load.rows.push_back(eib_row_from_record(EIB_Zeile::read(records[k])));
    }
    return load;
}

bool EIB_Datei_vorhanden(const QString& path)
{
    const QString p = trim_blanks(path);
    if (p.isEmpty())
        return false;
    const QFileInfo fi(p);
    const QString found = find_file_nocase(fi.absolutePath(), fi.fileName());
    // Looks at the size only; whether the content is an EIB file is decided by the tag check in
    // EIB_Datei_laden.
    return !found.isEmpty() && QFileInfo(found).size() > 10;
}

QString eib_bad_file_text(const QString& path)
{
    return text(3, QStringLiteral("Datei")) + QStringLiteral(": \"") + trim_blanks(path) + QStringLiteral("\" ") +
           text(940, QStringLiteral("ist fehlerhaft oder keine EIB-Datei !!"));
}

QString eib_project_file(const QString& project_folder, int dev)
{
    const QString name = QString::number(dev) + QStringLiteral("_1.out");
    const QString existing = find_file_nocase(project_folder, name);
    return existing.isEmpty() ? path_join(project_folder, name) : existing;
}

QString eib_library_base(const QString& project_name)
{
    // Trimmed a second time because the cut after 93 characters can leave a blank at the end.
    return Dateiname_bereinigen(trim_blanks(trim_blanks(project_name).left(93)));
}

std::optional<QString> eib_library_file(const QString& folder, const QString& project_name)
{
    const QString base = eib_library_base(project_name);
    // One listing instead of a file test per number: name -> size.
    QHash<QString, qint64> sizes;
    const QDir dir(trim_blanks(folder));
    // Hidden and system files are listed too, so that their numbers count as taken. The
    // case-folded key makes the lookup ignore case.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        sizes.insert(fi.fileName().toCaseFolded(), fi.size());
    for (int n = 0; n <= kEibLastVersion; ++n) {
        const QString name = base + QStringLiteral(" Ver_") + QString::number(n) + QStringLiteral(".EIB");
        const auto it = sizes.constFind(name.toCaseFolded());
        // A number is free when its file is missing or has at most 10 bytes. With Ver_0 at 5000
        // bytes and Ver_1 at 8, the result is Ver_1, in the spelling found on disk. Gaps are
        // filled in the same way.
        if (it == sizes.constEnd() || it.value() <= 10) {
            const QString existing = it == sizes.constEnd() ? QString() : find_file_nocase(dir.path(), name);
            return existing.isEmpty() ? path_join(trim_blanks(folder), name) : existing;
        }
    }
    return std::nullopt;
}

} // namespace kvl
