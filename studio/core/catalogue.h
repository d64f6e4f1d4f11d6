#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

namespace kvl {

// The device catalogue: an INI-format file in the program folder named by [SYSTEM_LISTEN] DEV.
// Every value is trimmed before use; tests on values are case-sensitive substring tests.

// Full path of the catalogue: app_path + "/" + dev_name.
QString catalogue_file(const QString& app_path, const QString& dev_name);
// Trimmed value of key in section ("" when missing).
QString catalogue_value(const QString& catalogue, const QString& section, const QString& key);

// One entry of [DEVICES]: key n and the device type code.
struct CatalogueDevice {
    int key = 0;
    QString code;
};
// Keys "1", "2", ... of [DEVICES] up to the first empty or missing value.
QList<CatalogueDevice> read_device_list(const QString& catalogue);

enum class PortKind { None,
                      RSC,
                      IRC,
                      REL,
                      TCP,
                      EIB };

// Which of TCP and EIB a port value is tested for first. The port page tests RSC, IRC, REL, TCP,
// EIB; the command designer's port lists RSC, IRC, REL, EIB, TCP. Only a value holding both words
// tells them apart.
enum class PortKindOrder { TcpBeforeEib,
                           EibBeforeTcp };
// Kind of a port value: the first kind word (case-sensitive) contained in it, in that order.
PortKind port_kind(const QString& value, PortKindOrder order = PortKindOrder::TcpBeforeEib);
// "RSC", "IRC", ... ; "" for None.
QString port_kind_name(PortKind kind);
// ",B" anywhere: the port has a response table (input view).
bool port_bidirectional(const QString& value);
// Tag of the port file of the output view ("RSC_" for RSC and TCP, "IRC_", "EIB_"; "" for REL/None).
QString port_file_tag(PortKind kind);
// Label colour of the kind as &HBBGGRR.
quint32 port_kind_colour(PortKind kind);

// The port keys of a device type: "1".."22", ending at the first empty key (at most 22 ports).
struct CataloguePort {
    int port = 0;  // 1..22
    QString value; // trimmed catalogue value
    PortKind kind = PortKind::None;
    bool bidirectional = false;
};
constexpr int kMaxPorts = 22;
QList<CataloguePort> read_ports(const QString& catalogue, int katalog_nr);
// Index of the first empty port key (1..23): the loop end of the port page.
int port_loop_end(const QString& catalogue, int katalog_nr);

// The number at the start of text: leading blanks skipped, digits up to the first non-digit;
// 0 when there is no digit or the number does not fit 16 bits.
qint16 number_at_start(const QString& text);
// The index-th (1 or 2) number following delimiter in value (pure part of Geraeteliste_Zahl_lesen).
qint16 catalogue_number(const QString& value, const QString& delimiter, int index);
// Reads key of section from the catalogue and returns that number.
qint16 Geraeteliste_Zahl_lesen(const QString& catalogue, const QString& section, const QString& key, int index,
                               const QString& delimiter);

// Capabilities of a device type (keys 101..301, CF_Card, Transfer_using, Datafiles).
struct DeviceCapabilities {
    bool cml = false;          // "101" contains "CML"
    bool mac = false;          // "102" contains "MAC"
    bool vari = false;         // "103" contains "VARI"
    bool fmac = false;         // "201" contains "FMAC"
    bool imac = false;         // "202" contains "IMAC"
    bool tpan = false;         // "301" contains "TPAN"
    double cf_card = 0;        // Val(CF_Card)
    double transfer_using = 0; // Val(Transfer_using)
    QString datafiles;
    QString pic_bmp;
    QString descript1, descript2;
};
DeviceCapabilities read_capabilities(const QString& catalogue, int katalog_nr);

// Port files: "<dev>_<port>.out" (output view) or ".in" (input view) in the project folder.
QString port_file_name(int dev_nr, int port, bool input_view);
QString port_file_path(const QString& project_folder, int dev_nr, int port, bool input_view);
// The existing file of that name, found without regard to case; "" when none.
QString existing_port_file(const QString& project_folder, int dev_nr, int port, bool input_view);

// Record 1 of a port file, a response table or an EIB table (273 bytes). Code libraries and
// response tables carry maker, model and their tag ("RSC_", "IRC_", "REL_", "RIN_" ...) at 195;
// an EIB table carries project name, revision and "EIB_" at 177. Texts without trailing blanks.
struct PortFileHeader {
    static constexpr int kSize = 273;

    QString maker;        // 30 at 0
    QString model;        // 30 at 63
    QString tag;          // 4 at 195, as stored
    QString eib_project;  // 65 at 0
    QString eib_revision; // 10 at 65
    QString eib_tag;      // 4 at 177, as stored

    static PortFileHeader read(const QByteArray& record);
    // The function name of record 2.. (30 at 0).
    static QString function_name(const QByteArray& record);
};

// Display name of a port or response-table file: "" when unreadable or its tag is not exactly kind;
// otherwise trimmed maker + two blanks + trimmed model (EIB_: project name and revision).
QString Portdatei_Name_lesen(const QString& path, const QString& kind);

} // namespace kvl
