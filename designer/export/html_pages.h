#pragma once
#include <QByteArray>
#include <QString>

#include "designer/export/export_project.h"

namespace kvl {

// A value inside a double-quoted attribute of the start page or a page file: "&", "<", ">"
// and '"' escaped, everything else as it stands (a file without them is unchanged).
QString markup_value(const QString& value);

// A value inside an attribute of a page file: markup_value, and the file stays well-formed
// XML 1.0: tab, CR and LF become character references (a parser would turn them into
// blanks), every other control character is dropped.
QString xml_value(const QString& value);

// Values of the start page.
struct IndexHtmValues {
    QString name;    // Project_Name field (made file-safe here)
    QString number;  // System_No field
    QString address; // Server_IP field
    QString port;    // Server_Port field
    qint32 start_page = 0;
    QString start_command;
};
// RVPtoJava_create_index_htm: the 51 lines, CP1252, CR LF.
QByteArray index_htm_text(const IndexHtmValues& v);

// What the page files need of the export.
struct XmlPageInput {
    double ratio_h = 1;
    double ratio_v = 1;
};
// The name of a page's file: kind + ID + ".xml" (PA3.xml, PP12.xml).
QString page_file_name(const SEITE_Typ& page);
// One page file, CP1252 with CR LF: the page line, then a control block per used slot.
QByteArray page_xml(const ExportProject& project, const SEITE_Typ& page, const XmlPageInput& in);

} // namespace kvl
