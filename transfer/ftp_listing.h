#pragma once
#include "transfer/file_icons.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kvl {

// The position (1-based) at which field n of a listing line starts, or 0 when the
// line has fewer fields. Fields are runs of non-blanks; field n starts just after
// the first blank that follows field n - 1, so with several blanks between two
// fields the position lies on the second blank. A blank at the very start ends field 1.
int check_StartPosofBlock(const QString& line, int n);

// One row of the server pane.
struct FtpRow {
    enum class Kind { Up,
                      Folder,
                      File };
    Kind kind = Kind::File;
    QString name;      // the name as listed (folder without brackets)
    QString name_cell; // " ..", "[name]" or the file name
    QString date_cell; // files: "0000-" month "-" day "/" time
    QString size_cell; // files: field 5 and two blanks
    QString info_cell; // "{UP}", the folder name, or empty for a file
    QString type_cell; // files: the "." column
    FileIcon icon = FileIcon::Other;
    bool bold = false; // folder names
    qint64 size = 0;   // files: field 5 as a number (0 when it is none)
};

struct FtpListing {
    QList<FtpRow> rows; // up row, folders, files, each group in listing order
    int files = 0;
    int folders = 0;
};

// Turns a Unix long listing (what LIST sends) into server pane rows. Lines end at
// LF (a CR before it is dropped); a last line without LF counts too. Lines with
// fewer than nine fields ("total", DOS listings, empty lines) are skipped. A folder
// line "." gives no row, ".." the up row; a file line "." none.
FtpListing Make_FTP_FileList(const QByteArray& listing);

// "3 Datei(en)  /  1 Ordner" (texts 590 and 591) for the count label.
QString ftp_count_label(int files, int folders);

} // namespace kvl
