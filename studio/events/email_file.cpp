/*
 * Reads and writes e-mail files made of fixed-size records, each a length byte followed by text.
 * Records 1 to 9 hold the name, server, sender, recipient, user, password, from, to and subject;
 * record 10 holds the date, the CML_ mark and two flags; the message text follows from record 11.
 * Readers check the mark before using the contents, and the writer must keep this record order.
 */
#include "studio/events/email_file.h"
#include "common/records.h"
#include "common/regular_file.h"
#include "common/text_utils.h"

#include <QFile>
#include <QFileInfo>

namespace kvl {

namespace {
constexpr int kInfoRecord = 10;
}

// Text beyond kTextWidth is cut off, and the length is taken after the cut so that it matches what
// is stored.
CML_Satz CML_Satz::make(const QString& value)
{
    CML_Satz s;
    s.Text = value.left(kTextWidth);
    s.Laenge = quint8(s.Text.size());
    return s;
}

CML_Satz CML_Satz::read(const QByteArray& record)
{
    RecordReader r(record);
    CML_Satz s;
    s.Laenge = r.u8();
    s.Text = r.text_raw(kTextWidth);
    return s;
}

QByteArray CML_Satz::write() const
{
    RecordWriter w(kSize);
    w.u8(Laenge).text(kTextWidth, Text);
    return w.bytes();
}

// The mark sits at offset 11, after the length byte and ten date characters.
static bool info_record_valid(const QByteArray& record)
{
    return record.size() >= CML_Satz::kSize && record.mid(1 + 10, 4) == "CML_";
}

namespace {
Failure no_email_file(const QString& path)
{
    return file_failure(path, QStringLiteral("keine E-Mail-Datei (Kennung \"CML_\" in Satz %1 fehlt)").arg(kInfoRecord));
}
} // namespace

bool email_file_valid(const QString& path)
{
    const Result<QByteArray> info = read_record(path, CML_Satz::kSize, kInfoRecord);
    return info && info_record_valid(*info);
}

Result<CML_Satz> read_email_name_record(const QString& path)
{
    QFile file;
    if (auto opened = open_regular_file(file, path); !opened)
        return Failure{opened.error()};
    // Reads just the first ten records, enough to check the mark and get the name without loading
    // the message text.
    const QByteArray head = read_bounded(file, qint64(kInfoRecord) * CML_Satz::kSize);
    if (head.size() < kInfoRecord * CML_Satz::kSize)
        return missing_record(path, CML_Satz::kSize, kInfoRecord);
    if (!info_record_valid(head.mid((kInfoRecord - 1) * CML_Satz::kSize)))
        return no_email_file(path);
    return CML_Satz::read(head.left(CML_Satz::kSize));
}

Result<QString> read_email_name(const QString& path)
{
    const Result<CML_Satz> first = read_email_name_record(path);
    if (!first)
        return Failure{first.error()};
    return first->value();
}

Result<EmailFileContent> read_email_file(const QString& path)
{
    const QList<QByteArray> records = read_all_records(path, CML_Satz::kSize);
    if (records.size() < kInfoRecord)
        return missing_record(path, CML_Satz::kSize, kInfoRecord);
    if (!info_record_valid(records.at(kInfoRecord - 1)))
        return no_email_file(path);
    auto value = [&](int n) { return CML_Satz::read(records.at(n - 1)).value(); };
    const QByteArray& info = records.at(kInfoRecord - 1);
    EmailFileContent mail;
    mail.date = CML_Satz::read(info).Text.left(10);
    // Offsets 15 and 16 directly follow the four mark characters; only the value 1 counts as set.
    mail.login = quint8(info.at(1 + 14)) == 1;
    mail.utf8 = quint8(info.at(1 + 15)) == 1;
    mail.name = value(1);
    mail.server = value(2);
    mail.sender = value(3);
    mail.recipient = value(4);
    // Without login, user and password stay empty even if records 5 and 6 hold something.
    if (mail.login) {
        mail.user = value(5);
        mail.password = value(6);
    }
    mail.from = value(7);
    mail.to = value(8);
    mail.subject = value(9);
    for (qsizetype i = kInfoRecord; i < records.size(); ++i)
        mail.text += CML_Satz::read(records.at(i)).value();
    return mail;
}

WriteResult write_email_file(const QString& path, const EmailFileContent& mail)
{
    QList<QByteArray> records;
    // The list order fixes the record numbers, so empty fields are written too. User and password
    // keep their blanks, unlike the other fields.
    for (const QString& v : {trim_blanks(mail.name), trim_blanks(mail.server), trim_blanks(mail.sender),
                             trim_blanks(mail.recipient), mail.user, mail.password, trim_blanks(mail.from),
                             trim_blanks(mail.to), trim_blanks(mail.subject)})
        records.append(CML_Satz::make(v).write());
    RecordWriter info(CML_Satz::kSize);
    info.u8(1).text(10, mail.date).text(4, QStringLiteral("CML_"));
    info.u8(mail.login ? 1 : 0).u8(mail.utf8 ? 1 : 0).text(104, QString());
    records.append(info.bytes());
    // Splits the text into pieces of kTextWidth characters: two and a half widths give three
    // records, an empty text none.
    for (qsizetype pos = 0; pos < mail.text.size(); pos += CML_Satz::kTextWidth)
        records.append(CML_Satz::make(mail.text.mid(pos, CML_Satz::kTextWidth)).write());
    return write_records_file(path, CML_Satz::kSize, records);
}

Result<EmailFileContent> EML_Datei_laden(const QString& path, const EmailFileContent& current)
{
    Result<EmailFileContent> mail = read_email_file(path);
    // Without login the file's own utf8 flag is replaced by the current setting.
    if (mail && !mail->login)
        mail->utf8 = current.utf8;
    return mail;
}

WriteResult EML_Datei_speichern(const QString& path, const EmailFileContent& mail)
{
    return write_email_file(path, mail);
}

bool EML_Datei_vorhanden(const QString& path)
{
    // Tests only presence and a size above 10 bytes; email_file_valid checks the mark.
    const QFileInfo fi(path);
    return fi.isFile() && fi.size() > 10;
}

} // namespace kvl
