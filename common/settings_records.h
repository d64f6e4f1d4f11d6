#pragma once
#include <QString>

#include "common/atomic_file.h"

namespace kvl {

// Device-link settings, INI section [Schnittstelle]; shared by studio and designer.
struct Schnittstellen_Parameter {
    QString Comport; // 1 character
    QString Baud;    // 6
    QString DataBit; // 1
    QString StopBit; // 3
    QString Parity;  // 1
    qint16 Handshake = 0;
    QString IP_Addr;      // 15
    qint32 TCP_Port = 0;  // 1..65535
    qint16 Selektion = 0; // 1 serial, 2 TCP
};
// Text fields trimmed, placed into their widths (cut when longer); numbers by the 16-bit rule.
Schnittstellen_Parameter read_link_settings(const QString& ini_file);
// The designer keeps the TCP port of the file: it writes every key but TCP_Port.
enum class LinkSettingsKeys { All,
                              WithoutTcpPort };
WriteResult write_link_settings(const QString& ini_file, const Schnittstellen_Parameter& p,
                                LinkSettingsKeys keys = LinkSettingsKeys::All);

// Catalogue names and frame placement; shared by studio and designer.
struct Studio_Einstellungen {
    QString DEV;
    QString BED;
    qint16 TerminalOnTop = 0;
    qint16 WindowState = 0;                         // 0 normal, 1 minimised, 2 maximised
    float Top = 0, Left = 0, Height = 0, Width = 0; // twips
};

// Print settings filled by the print setup dialog.
struct Druck_Einstellungen {
    qint16 Drucker = -1;    // printer index, -1 = none chosen / cancelled
    qint16 Ausrichtung = 1; // 1 portrait, 2 landscape
    qint16 Hoehe = 0;       // printable height, mm
    qint16 Breite = 0;      // printable width, mm
    qint16 Rand_oben = 0;   // top margin, mm
    qint16 Rand_links = 0;  // left margin, mm
    QString Drucker_Name;   // the chosen printer; empty = PDF file
    QString Pdf_Datei;      // target when printing into a PDF file
    bool Einfarbig = false; // the chosen printer works in monochrome
};

} // namespace kvl
