#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <vector>

#include "common/atomic_file.h"

namespace kvl {

// One system of a studio project: record 2..n+1 of the project file.
// Texts are held without their blank padding; the writer pads and cuts them.
struct SYS_Datensatz {
    static constexpr int kSize = 215;

    qint16 Katalog_Nr = 0;                          // key in [DEVICES] of the device catalogue
    QString Name;                                   // 30
    qint16 DevNr = 0;                               // 1..32000
    QString Dev_ID;                                 // 14, device type code
    QByteArray FTP_SmartRef = QByteArray(16, '\0'); // 16 bytes as stored (zero until the first FTP transfer)
    QString IP;                                     // 15
    QString MASK;                                   // 15
    QString GATE;                                   // 15
    qint16 DHCP = 0;                                // 1 = address by DHCP
    QString Cascade_IP;                             // 15
    std::array<QString, 5> Client_IP;               // [0] is TCP port 1 of the system ... [4] TCP port 5
    std::array<qint16, 5> Client_Port{23, 23, 23, 23, 23};
    qint16 Markiert = 0;  // written as 0
    qint16 Geloescht = 0; // removed systems are never written

    bool live() const { return Geloescht == 0; }
    // FTP_SmartRef as text (trailing blanks and NULs removed) / set blank-padded.
    QString smart_ref() const;
    void set_smart_ref(const QString& text);

    static SYS_Datensatz read(const QByteArray& record);
    QByteArray write() const;

    // Field widths.
    static constexpr int kNameWidth = 30;
    static constexpr int kDevIdWidth = 14;
    static constexpr int kIpWidth = 15;
};

// Record 1 of the project file.
struct PROJEKT_Kopfsatz {
    static constexpr int kSize = 215;
    static constexpr int kNameWidth = 60;
    static constexpr int kReserveSize = 151;

    QString Name;                                        // 60
    QString Kennung;                                     // 4, "KVL_" (read raw: exact comparison)
    QByteArray Reserve = QByteArray(kReserveSize, '\0'); // never set by the writer

    static PROJEKT_Kopfsatz read(const QByteArray& record);
    QByteArray write() const;
};

// The open project of the studio: SYS_Daten index 1..n; element 0 never holds a system.
struct Projekt_Daten {
    std::vector<SYS_Datensatz> SYS_Daten = std::vector<SYS_Datensatz>(1);
    // Header buffer: Reserve keeps the bytes of the header read last (zeros before any).
    PROJEKT_Kopfsatz PROJEKT_Kopfpuffer;
    QString Projekt_Name; // trimmed name of the loaded project

    int upper() const { return int(SYS_Daten.size()) - 1; } // last index, 0 = no system
    bool valid_index(int k) const { return k >= 1 && k <= upper(); }
    SYS_Datensatz& sys(int k) { return SYS_Daten.at(size_t(k)); }
    const SYS_Datensatz& sys(int k) const { return SYS_Daten.at(size_t(k)); }
    int live_count() const;
    // Empty project: element 0 only.
    void clear() { SYS_Daten.assign(1, SYS_Datensatz{}); }
    // Appends a system, returns its index.
    int append(const SYS_Datensatz& s);
    // Nearest live system below index k; 0 = none.
    int previous_live(int k) const;
};

// Result of reading a project file.
enum class ProjectLoadStatus {
    Loaded,        // header and at least one system
    NoSystems,     // valid header, no system records (message 568); opens empty
    NotProjectFile, // missing, shorter than one record or tag not exactly "KVL_" (message 567)
    TooBig          // more systems than the format holds: refused before it is read
};

struct ProjectFileContent {
    ProjectLoadStatus status = ProjectLoadStatus::NotProjectFile;
    PROJEKT_Kopfsatz header;
    std::vector<SYS_Datensatz> systems = std::vector<SYS_Datensatz>(1); // index 1..n, element 0 empty
    QString error; // why the file could not be read (NotProjectFile): names the file
};

// Reads a project file without touching any state (also used by the designer and the virtual server).
// Markiert of every system read is 0. A file past the header and kMaxRecords systems is
// TooBig, and nothing of it is read. Only a regular file is read (a FIFO or a device is
// NotProjectFile with the reason in `error`, and nothing waits on it).
ProjectFileContent read_project_file(const QString& path);
// The same for the bytes of a project file.
ProjectFileContent parse_project_file(const QByteArray& data);

// Loads path into project. A refused file (NotProjectFile) changes nothing.
// On success SYS_Daten, PROJEKT_Kopfpuffer and Projekt_Name (the trimmed header name) are replaced.
ProjectLoadStatus Projekt_laden(Projekt_Daten& project, const QString& path, QString* why = nullptr);
inline bool project_loaded(ProjectLoadStatus s)
{
    return s == ProjectLoadStatus::Loaded || s == ProjectLoadStatus::NoSystems;
}
// What a message says of a TooBig file (after its name).
QString project_too_big_text();

// Writes the project atomically to path: header with `name` (trimmed) and "KVL_", then the live systems
// in index order, each with Markiert set to 0 (in memory too). A failed write says why (a folder
// removed meanwhile: "Ordner nicht vorhanden: <folder>"); the old file is then intact.
WriteResult Projekt_speichern(Projekt_Daten& project, const QString& path, const QString& name);
// The bytes Projekt_speichern writes for the project now (marks left out), for telling whether its
// data changed since it was loaded or saved.
QByteArray project_file_bytes(const Projekt_Daten& project, const QString& name);

// A live system as the system choosers of the studio and the designer list it: its trimmed name
// and its index in SYS_Daten (from 1) as item data.
struct ChooserEntry {
    QString name;
    int index = 0;
};
// The live systems of sys_daten (element 0 never holds one) in project order.
QList<ChooserEntry> chooser_entries(const std::vector<SYS_Datensatz>& sys_daten);

// Each live system gets the IP field of the next live system as Cascade_IP; the last gets a blank one.
void AutoCascade_IP_setzen(Projekt_Daten& project);

} // namespace kvl
