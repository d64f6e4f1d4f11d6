#pragma once
#include <QString>

#include "common/atomic_file.h"

namespace kvl {

// The program folder: the folder of the running executable (no trailing separator).
QString App_Pfad();
// Full path of KVL_Studio.INI in the program folder; created from Default.INI when missing.
QString INI_Datei();
// The same for a given program folder; `made` (when given) tells whether making it failed and why.
QString ensure_ini_file(const QString& app_path, WriteResult* made = nullptr);
// Makes the settings file by renaming the template (Default.INI) to `ini`; the file holds a
// password and becomes readable by the owner only. False when the rename failed.
bool rename_template_to_settings(const QString& templ, const QString& ini);

// "<App_Path>" rules: a value holding the token (case-sensitive) names the program
// folder followed by everything after the token; any other value is taken unchanged.
QString app_path_expand(const QString& value, const QString& app_path);
// A folder value as the programs use it: "<App_Path>" expanded, and a value that is not a full
// path taken in the program folder, not in the folder the program was started from.
QString app_path_resolve(const QString& value, const QString& app_path);
// The reverse, for writers: a path beginning (case-sensitively) with the program
// folder is stored as "<App_Path>" followed by the rest.
QString app_path_collapse(const QString& path, const QString& app_path);

struct Programm_Pfade {
    QString Projekt_Ordner;
    QString Projects;
    QString RVPDesigner;
    QString IRC;
    QString RSC;
    QString MAC;
    QString EIB;
    QString CML;
    QString FWQ;
    QString AMX_IRL;
    QString CRESTRON_IR;
    QString System_Ordner;
    QString Windows_Ordner;
    QString HDD_CF_Transfer;
};

// Reads [PROG_SUB_PATH] of the INI; Projekt_Ordner := app_path; EIB defaults to app_path.
Programm_Pfade read_program_folders(const QString& ini_file, const QString& app_path);

} // namespace kvl
