#pragma once
#include <QString>

namespace kvl {

// Help in place of a help file: one page per topic in a help folder, named after the
// context number or the keyword ("9999.html", "Projekt.html"; case ignored).
// The page for a topic; "" when the folder holds none.
QString help_page(const QString& help_folder, const QString& topic);
QString help_page(const QString& help_folder, int context);

enum class HelpResult { Shown,
                        NoPage,      // the folder holds no page for the topic
                        NotOpened }; // the desktop could not show the page
// Opens the page of the topic with the desktop's viewer.
HelpResult show_help(const QString& help_folder, const QString& topic);

} // namespace kvl
