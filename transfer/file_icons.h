#pragma once
#include <QString>

namespace kvl {

// The pictures of the FTP window's panes; the values are the window's picture numbers.
enum class FileIcon : int {
    Folder = 0,
    Drive = 2,
    Up = 3,
    Other = 4,
    Picture = 5,
    TextDocument = 6,
    StudioProject = 7,
    PanelProject = 8,
    Email = 9,
    Macro = 12,
    PortFile = 13,
    WebPage = 15,
    Data = 16,
    Xml = 17,
    Archive = 18,
};

// The picture of a file row, by the upper-case last four characters of its name
// (the whole name when shorter), compared exactly: "X.JEPG" is a picture, "X.JPEG"
// another file, and "RTF" a text document only as a whole name. Both panes use it.
FileIcon file_icon_for(const QString& name);

// The "." column of a file row: the text after the trimmed name's last "." in upper
// case, or the whole trimmed name in upper case when it has no ".".
QString file_type_text(const QString& name);

} // namespace kvl
