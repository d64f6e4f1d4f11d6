#pragma once
#include <QByteArray>
#include <QString>

#include "common/atomic_file.h"

namespace kvl {

// One record of an e-mail file: a length byte and 120 characters.
struct CML_Satz {
    static constexpr int kSize = 121;
    static constexpr int kTextWidth = 120;

    quint8 Laenge = 0;
    QString Text; // 120 characters as stored (padding kept)

    // The first Laenge characters of Text.
    QString value() const { return Text.left(Laenge); }
    // A record holding value (cut to 120 characters), Laenge its length.
    static CML_Satz make(const QString& value);

    static CML_Satz read(const QByteArray& record);
    QByteArray write() const;
};

// The values of an e-mail file (records 1..9, the information record 10 and the text records).
struct EmailFileContent {
    QString name, server, sender, recipient, user, password, from, to, subject;
    QString date; // creation date "dd.mm.yyyy"
    bool login = false;
    bool utf8 = false;
    QString text;
};

// True when record 10 of the file carries the tag "CML_" at characters 11 to 14.
bool email_file_valid(const QString& path);
// Record 1 (the name, padding kept), read with record 10 in one go; a failure when the file is no
// e-mail file (unreadable, too short, no tag).
Result<CML_Satz> read_email_name_record(const QString& path);
// The e-mail's name (record 1's value); a failure when the file is no e-mail file.
Result<QString> read_email_name(const QString& path);
// Reads every value; a failure when the file is no e-mail file. User and password only with login.
Result<EmailFileContent> read_email_file(const QString& path);
// Writes a complete new file (atomically): records 1..9, record 10, then the text in 120-character pieces.
WriteResult write_email_file(const QString& path, const EmailFileContent& mail);

// The editor's file routines. Reading gives the values the editor shows after reading the file
// over `current`: without login, user name and password are empty and the UTF-8 flag stays as
// it was. A failure when the file is no e-mail file (the editor keeps its values).
Result<EmailFileContent> EML_Datei_laden(const QString& path, const EmailFileContent& current);
WriteResult EML_Datei_speichern(const QString& path, const EmailFileContent& mail);
// True when the file exists and is longer than 10 bytes.
bool EML_Datei_vorhanden(const QString& path);

// The editor limits the message text to this many characters of the file.
constexpr int kEmailTextLimit = 2400;

} // namespace kvl
