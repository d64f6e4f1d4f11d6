/*
 * Derives the picture and the type text of a file row from the name alone; the file itself is not
 * opened, and both functions ignore letter case by converting to upper case.
 */
#include "transfer/file_icons.h"

#include "common/text_utils.h"

#include <utility>

namespace kvl {

FileIcon file_icon_for(const QString& name)
{
    static const std::pair<const char*, FileIcon> kTable[] = {
        {".BMP", FileIcon::Picture},
        {".JPG", FileIcon::Picture},
        {".PNG", FileIcon::Picture},
        {".GIF", FileIcon::Picture},
        {"JEPG", FileIcon::Picture},
        {".ICO", FileIcon::Picture},
        {".ICL", FileIcon::Picture},
        {".WMF", FileIcon::Picture},
        {".TIF", FileIcon::Picture},
        {".TXT", FileIcon::TextDocument},
        {".DOC", FileIcon::TextDocument},
        {".DOT", FileIcon::TextDocument},
        {"RTF", FileIcon::TextDocument},
        {".KVL", FileIcon::StudioProject},
        {".RVP", FileIcon::PanelProject},
        {".CML", FileIcon::Email},
        {".MAC", FileIcon::Macro},
        {".OUT", FileIcon::PortFile},
        {".HTM", FileIcon::WebPage},
        {"HTML", FileIcon::WebPage},
        {".DAT", FileIcon::Data},
        {".XML", FileIcon::Xml},
        {".JAR", FileIcon::Archive},
    };
    // "index.html" gives "HTML" and "page.htm" gives ".HTM", which is why the table holds some
    // endings without the dot. A four-letter extension never shows its dot here.
    const QString tail = name.right(4).toUpper();
    for (const auto& [text, icon] : kTable)
        if (tail == QLatin1String(text)) return icon;
    return FileIcon::Other;
}

QString file_type_text(const QString& name)
{
    const QString n = trim_blanks(name);
    // Only the last dot counts: "a.tar.gz" gives "GZ". A name ending in a dot gives an empty text.
    const qsizetype dot = n.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? n : n.mid(dot + 1)).toUpper();
}

} // namespace kvl
