/*
 * Chooses the files of a transfer list by the ending of their names, derives their names on the
 * controller, cuts contents into blocks and words the closing notices. The functions keep no state
 * of their own, and both notices are built from the record of skipped files.
 */
#include "transfer/transfer_files.h"

#include "common/language.h"
#include "common/text_utils.h"
#include "common/utilities.h"

namespace kvl {

bool is_transfer_file(const QString& listed_name)
{
    const QString name = trim_blanks(listed_name).toUpper();
    static const QStringList three = {QStringLiteral("OUT"), QStringLiteral("MAC"), QStringLiteral("CML"),
                                      QStringLiteral("DAT")};
    // "IN" needs its own test: the last three characters of "12_3.IN" are ".IN", which is not in
    // the list.
    return three.contains(name.right(3)) || name.right(2) == QLatin1String("IN");
}

QString target_file_name(qint16 dev, const QString& listed_name)
{
    return trim_blanks(listed_name).mid(QString::number(dev).size() + 1);
}

QList<QByteArray> file_blocks(const QByteArray& data)
{
    QList<QByteArray> blocks;
    for (qsizetype at = 0; at < data.size(); at += kTransferBlockSize)
        blocks << data.mid(at, kTransferBlockSize);
    return blocks;
}

int block_percent(qint64 position, qint64 length)
{
    if (length <= 0)
        return 0;
    // Multiplying before dividing keeps the fraction until the end: 50 of 200 bytes gives 5000 /
    // 200 = 25, and 199 of 200 gives 99.
    return int(position * 100 / length);
}

QString transfer_done_text(const ProjectFiles& skipped)
{
    if (!skipped.any_skipped())
        return text(177, QStringLiteral("Transfer erfolgreich abgeschlossen !"));
    return QStringLiteral("Transfer abgeschlossen, bis auf folgende Dateien:\r\n\r\n") + skipped.skipped_note();
}

QString nothing_sent_text(const ProjectFiles& skipped)
{
    return QStringLiteral("Keine Datei übertragen !\r\n\r\n") +
           (skipped.any_skipped() ? skipped.skipped_note()
                                  : QStringLiteral("Die Liste der Systemdateien enthält keine Datei zum Übertragen."));
}

} // namespace kvl
