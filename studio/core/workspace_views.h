#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "studio/core/catalogue.h"
#include "studio/core/korvex_state.h"

namespace kvl {

// What the pages of the main window show; the widgets only display these results.

// Colours of a system slot (&HBBGGRR).
constexpr quint32 kSlotMarkedColour = 0x80FFFF;
constexpr quint32 kSlotNormalColour = 0xE0E0E0;
constexpr int kSystemSlots = 5;

struct SystemSlotView {
    bool visible = false;
    bool marked = false;
    int index = 0;   // SYS_Collection_DATSatz: index in SYS_Daten
    QString typ;     // trimmed Dev_ID
    QString name;    // trimmed Name
    QString picture; // full path of the type's picture ("" when the catalogue has none)
};

struct SystemViewModel {
    std::array<SystemSlotView, kSystemSlots> slot_views; // slot 1..5 = [0..4]
    bool refreshed = false;                              // false: no system element, only the slots were hidden
    int live = 0;                                        // SYS_CollectionCounter
    bool delete_visible = false;                         // SYSTEM_Loeschen
};

// System_Ansicht_aktualisieren: fills the five slots from SYS_Anzeige_Start; sets Projekt_geaendert
// and applies AutoCascade_IP_setzen when AutoCascade_aktiv > 0 (only when a system element exists).
SystemViewModel System_Ansicht_aktualisieren(KorvexState& st);

// Slot arrows of the system view: the new SYS_Anzeige_Start, or 0 when nothing moves.
int system_scroll_down(const KorvexState& st);            // nearest live system below the start
int system_scroll_up(const KorvexState& st, int counter); // nearest live system above; only when counter > 5

// Port page.
constexpr int kPortRows = 22;
struct PortRowView {
    bool visible = false;
    int number = 0;
    PortKind kind = PortKind::None;
    QString kind_label; // "RSC", "IRC", ... ("" for no kind)
    quint32 kind_colour = 0;
    bool name_visible = false;
    QString name;
    bool name_grey = false; // relay rows: &HE0E0E0 background; else the window background
    bool neu = false, biblio = false, bearbeiten = false, loesch = false, ip = false;
    QString file; // the port file path of the view
};
struct PortPageModel {
    bool valid = false; // false: no system chosen, nothing changed
    std::array<PortRowView, kPortRows> rows;
    bool scrollbar_visible = false;
    int ports = 0;
};
// Ports_anzeigen / Ports_anzeigen_IN for the system at index sys_index (chooser item data).
// A port of no known kind shows only its number. Sets Projekt_geaendert when a system is chosen.
PortPageModel Ports_anzeigen(KorvexState& st, int sys_index, bool input_view);
constexpr quint32 kRelayNameColour = 0xE0E0E0;
extern const char* const kRelayName; // " <<System-Relais>> "

// Property page (Eigenschaften_anzeigen).
struct PropertyPageModel {
    bool valid = false;
    bool macros = false;    // start/end macro buttons, system macro buttons, arrows, pictures; else notes 0-2
    bool emails = false;    // e-mail buttons; else note 3
    bool variables = false; // variable list button and picture; else note 4
};
PropertyPageModel Eigenschaften_anzeigen(const KorvexState& st, int sys_index);

// Operation page (Bedienung_anzeigen): frames 0 inputs, 1 radio, 2 touch-panel designer start.
struct OperationPageModel {
    bool valid = false;
    std::array<bool, 3> frames{false, false, false};
};
OperationPageModel Bedienung_anzeigen(const KorvexState& st, int sys_index);

// Transfer page (Transfer_anzeigen).
struct TransferPageModel {
    bool valid = false;
    std::array<bool, 3> enabled{false, false, false}; // CompactFlash, System Transfer, FTP Transfer
    bool no_transfer_message = false;                 // texts 309/310, title 311
};
TransferPageModel Transfer_anzeigen(const KorvexState& st, int sys_index);

// Position of port among the TCP ports of the system's type, counted in port order from 1; 0 when not TCP.
int tcp_port_number(const KorvexState& st, int sys_index, int port);

// Pattern of the transfer file list for a system: "<dev>_*.*", or "<dev>_*.out" for KVLEIB1.
QString transfer_file_pattern(const SYS_Datensatz& s);
// Names in folder matching pattern (without regard to case), sorted.
QStringList list_folder(const QString& folder, const QString& pattern);

} // namespace kvl
