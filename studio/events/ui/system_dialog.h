#pragma once
#include <QString>
#include <functional>

class QAction;
class QMenuBar;
class QWidget;

namespace kvl {

class TextRegistry;
struct Druck_Einstellungen;

// What the small system dialogs (relays, variables, inputs, radio) share.

// A fixed dialog: caption and close box only, no task-bar entry of its own.
void make_fixed_dialog(QWidget* dialog);
// Keeps the design size in twips, or what the controls need at least, and centres the window.
void fix_dialog_size(QWidget* dialog, int width_twips, int height_twips);
// The menu "Drucken" (text 889): the print setup, and `print` when a printer was chosen.
QMenuBar* make_print_menu(QWidget* dialog, TextRegistry& texts, Druck_Einstellungen& settings,
                          std::function<void()> print, QAction** action);

} // namespace kvl
