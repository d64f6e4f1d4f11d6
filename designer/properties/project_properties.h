#pragma once
#include <QString>
#include <optional>

#include "designer/core/panel_records.h"

namespace kvl {

// What the project dialog shows of the project record and takes back on ok.
struct ProjectFields {
    QString name;
    QString dev_nr;
    QString panel_ip;
    QString server_ip;
    QString server_port;
    std::optional<qint32> start_page; // the selected entry's page; nullopt: none selected
    QString start_command;
    bool reset_all = false;
    bool touch_style = false;         // DefaultStyle -1
    QString width, height, left, top; // page defaults, pixels
    bool mouse_visible = false;       // MouseVisible -1
};
ProjectFields project_fields(const PROJEKT_Typ& p);
// Ok: the fields into the record; numbers through their numeric value (an empty one gives 0),
// texts trimmed; without a selected start page StartPage stays.
void take_project_fields(PROJEKT_Typ& p, const ProjectFields& f);

// Leaving the start command: a text that does not end in "~" gets one (an empty text stays empty).
QString start_command_left(const QString& text);

// Range rules of the numeric fields, applied while typing and when the dialog fills them.
inline constexpr qint64 kMaxDevNr = 32000;
inline const QString kDefaultDevNr = QStringLiteral("128"); // below 1 or empty
inline constexpr qint64 kMaxServerPort = 32000;
inline const QString kDefaultServerPort = QStringLiteral("8010"); // above 32000, below 1 or empty

} // namespace kvl
