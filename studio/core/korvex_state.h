#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include "common/program_folders.h"
#include "common/settings_records.h"
#include "studio/core/project_file.h"
#include "studio/events/events_state.h"

namespace kvl {

// The device link's settings ([Schnittstelle]).
struct LinkState {
    Schnittstellen_Parameter Verbindungs_Param;
};

// Hand-over values of the port page to the editor it opens: the chosen system and port.
struct PortHandover {
    qint16 Uebergabe_DevNr = 0;
    qint16 Uebergabe_Port = 0;
};

// IR code libraries: [IR_PROG_OPTION], the IR imports ([AMX_IMPORT], [CRESTRON_IMPORT],
// [CCF_IMPORT]), the editor's hand-over file and the IR byte constants.
struct IrState {
    qint16 IRC_Array_Size = 0;
    qint16 IRTrans_max_Frequenz = 0;
    qint16 IRTrans_min_Frequenz = 0;
    qint16 IRTrans_none_Frequenz = 0;
    qint16 Prog_max_IRCwindows = 0;
    QString IRC_Progr_Optionen = QString(10, QLatin1Char(' ')); // 10 characters
    qint16 IR_Learn_Countdown = 0;
    qint16 AMX_Continuous_Repeating = 0;
    qint16 AMX_Array_Size = 0;
    qint16 CRESTRON_Continuous_Repeating = 0;
    qint16 CRESTRON_Array_Size = 0;
    qint16 CCF_Continuous_Repeating = 0;

    QString IRC_Datei_Uebergabe; // hand-over: the IR file the editor opens

    static constexpr QByteArrayView IRTrans_Befehlswort{"SENDIRTRANS", 11};
    static constexpr QByteArrayView IRTrans_Abschluss{"\"\r\n", 3};
    static constexpr QByteArrayView IR_Lernabbruch{"\x04\x00\x12\x00", 4};
    static constexpr QByteArrayView IR_Lernbefehl_normal{"\x04\x12\x12\x00", 4};
    static constexpr QByteArrayView IR_Lernbefehl_schwierig{"\x04\x52\x52\x00", 4};
    static constexpr QByteArrayView IR_Lernbefehl_Wiederhol{"\x04\x92\x92\x00", 4};
    static constexpr QByteArrayView IR_Lernbefehl_schwierigWiederhol{"\x04\xD2\xD2\x00", 4};
};

// RS-232 and TCP code libraries: [RS_PROG_OPTION] and the editor's hand-over values.
struct RsState {
    qint16 RSC_Array_Size = 0;
    qint16 Prog_max_RSCwindows = 0;
    qint16 RSC_Prog_Tabplus = 0;
    QString RSC_Datei_Uebergabe;
    qint16 RSC_Max_Eintraege = 0;
};

// Response and EIB tables: the response editor's hand-over value.
struct ResponseState {
    qint16 RIN_DevDrv_Limiter = 0;
};

// The studio's module state: one object owned by the application, handed by reference to the
// windows. The studio core keeps its own values here; every other subsystem has a member struct,
// and an editor's opener takes that part, not the whole.
struct KorvexState {
    // Program folder and settings file.
    QString App_Pfad;
    QString INI_Datei;
    QString Kommandozeile;    // project path of the command line; cleared once loaded
    int Init_Fehler = 0;      // 0 ok, 1 empty catalogue name, 2 catalogue without device types
    QString Programm_Version; // "major.minor.revision"

    Studio_Einstellungen Studio_Opt;
    Programm_Pfade Prog_Pfad;
    qint16 AutoCascade_aktiv = 0;
    Druck_Einstellungen Druck_Einst;

    // The open project.
    Projekt_Daten projekt;
    int SYS_Anzeige_Start = 1;
    int SYS_Liste_geaendert = 0;
    int Projekt_geaendert = 0;
    bool project_open = false; // Form_Top and Main_Steps shown

    LinkState link;
    PortHandover port;
    IrState ir;
    RsState rs;
    ResponseState response;
    EventsState events; // studio/events/events_state.h

    // Full path of the device catalogue.
    QString catalogue() const;
    // The project folder (Prog_Pfad.Projekt_Ordner).
    const QString& project_folder() const { return Prog_Pfad.Projekt_Ordner; }
};

// Start-up reading of the settings (no windows): the steps of the initialisation that fill the state.
// Each returns false when start-up must end (Init_Fehler set).
// Step 3: create KVL_Studio.INI from Default.INI when missing; fails with the reason when it could not.
WriteResult init_settings_file(KorvexState& st);
// Steps 4-6: [Schnittstelle], [SYSTEM_LISTEN] (false and Init_Fehler 1 when DEV is empty), [STUDIO_OPTIONS].
bool read_link_and_catalogue_settings(KorvexState& st);
// Step 8 onward: AutoCascade, empty project, folders (Projects created), RS and IR options, IR constants.
void read_folders_and_options(KorvexState& st);
// Writes [Schnittstelle] and [STUDIO_OPTIONS] at exit; does nothing while Init_Fehler is not 0.
// `window_state` 0 normal, 1 minimised, 2 maximised; placement in twips. Fails with the first reason.
WriteResult Einstellungen_speichern(KorvexState& st, int window_state, double top, double left, double height,
                                    double width);

// The project path of the command line (command_line_path of common/utilities.h).
QString command_line_project(const QStringList& arguments);

} // namespace kvl
