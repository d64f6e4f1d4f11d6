#pragma once
#include <QString>
#include <QStringList>

namespace kvl {

class PrintCanvas;

// The page header of the system print-outs: project name, "       System : ", device number,
// "            (", "Seite" (text 1015), the page number and ")".
QString event_page_header(const QString& project_name, qint16 dev, int page);

// The head of a system print-out: an empty 8 pt line, the title (18 pt bold), an empty 12 pt
// line, the page header (12 pt bold) and an empty 8 pt line. Every later page starts with the
// page header alone. Returns the position below it in whole millimetres.
int print_event_head(PrintCanvas& c, const QString& title, const QString& project_name, qint16 dev);

// Numbered names under the column titles "Nr :" and "Name :" (relays, variables), from y:
// each entry 1 mm below the one before, a new page continuing at 15 mm.
void print_numbered_names(PrintCanvas& c, int y, const QStringList& names);

} // namespace kvl
