/*
 * Converts between variable names and a file of fixed 60-byte records, where the position alone
 * gives the variable's number. The import insists on an exact record count, while the editor cuts
 * or fills up to the count it needs. Both ways of saving end in one function that rewrites the
 * leading records and keeps the rest of the file.
 */
#include "studio/events/variable_file.h"

#include "common/records.h"
#include "common/regular_file.h"
#include "common/text_utils.h"

#include <QFileInfo>

namespace kvl {

VARI_Satz VARI_Satz::read(const QByteArray& record)
{
    return VARI_Satz{trim_blanks(RecordReader(record).text(kSize))};
}

QByteArray VARI_Satz::write() const
{
    return RecordWriter(kSize).text(kSize, Variablenname).bytes();
}

QString default_variable_name(int i)
{
    return QStringLiteral("Variable-No  ") + QString::number(i);
}

QStringList default_variable_names(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << default_variable_name(i);
    return names;
}

QStringList read_variable_names(const QString& path)
{
    QStringList names;
    for (const QByteArray& rec : read_all_records(path, VARI_Satz::kSize))
        names << VARI_Satz::read(rec).Variablenname;
    return names;
}

Result<QStringList> VARI_Datei_laden(const QString& path, int count)
{
    // A missing file is reported as lacking record 1.
    if (!QFileInfo(path).isFile())
        return missing_record(path, VARI_Satz::kSize, 1);
    const qint64 found = record_count(path, VARI_Satz::kSize);
    if (found != count)
        return file_failure(path, QStringLiteral("%1 Datensätze statt %2").arg(found).arg(count));
    QStringList names = read_variable_names(path);
    // The file was counted and read in separate steps, so the result is checked again; with 99
    // names read, record 100 is reported.
    if (names.size() != count)
        return missing_record(path, VARI_Satz::kSize, names.size() + 1);
    return names;
}

QStringList variable_names_for_editor(const QString& path, int count, QString* why)
{
    if (why) {
        QFile f;
        // The trial open only finds the reason; a file that does not exist leaves it empty, since
        // starting without one is normal.
        const auto opened = open_regular_file(f, path, LinkRule::Refuse);
        *why = !opened && QFileInfo::exists(path) ? opened.error() : QString();
    }
    // What the editor saves back: never names read through a link (they could be any file's bytes).
    QStringList names = is_regular_file(path, LinkRule::Refuse) ? read_variable_names(path).mid(0, qMax(count, 0))
                                                                 : QStringList();
    // With 3 records and a count of 5, variables 4 and 5 get their default names.
    for (int i = int(names.size()) + 1; i <= count; ++i)
        names << default_variable_name(i);
    return names;
}

WriteResult VARI_Datei_speichern(const QString& path, const QStringList& names)
{
    QByteArray bytes;
    bytes.reserve(names.size() * VARI_Satz::kSize);
    for (const QString& n : names)
        bytes.append(VARI_Satz{n}.write());
    // The tail is fetched before the write replaces the file: 10 names fill 600 bytes, and what
    // lay behind byte 600 is appended.
    bytes.append(file_tail(path, bytes.size()));
    return write_system_file(path, bytes);
}

WriteResult VARI_Name_setzen(const QString& path, int count, int r, const QString& name)
{
    if (r < 1)
        return WriteResult::failure(path + QStringLiteral(": keine Variablen-Nummer"));
    QStringList names = is_regular_file(path, LinkRule::Refuse) ? read_variable_names(path) : default_variable_names(count);
    // Naming variable 5 in a file of 2 records adds three blank names, so index 4 exists.
    while (names.size() < r)
        names << QString();
    names[r - 1] = trim_blanks(name);
    return VARI_Datei_speichern(path, names);
}

} // namespace kvl
