#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "common/answer_later.h"

#include "common/ui/screen_fit.h" // keep_on_screen, for the windows that call it

class QWidget;

namespace kvl {

// The program's loaded windows in load order: every top-level window and every
// window shown inside an MDI area joins when it is created (first title, "Tag"
// property, polish or show) and leaves when it is destroyed. A window's tag is
// its "Tag" property. Menus and tool tips are no windows here.
QList<QWidget*> loaded_forms();
QString form_tag(const QWidget* form);

// 1 when the trimmed caption of a loaded window contains the trimmed text (with case), else 0.
int Form_Caption_geladen(const QString& text);
// 1 when the trimmed tag of a loaded window contains the trimmed text (with case), else 0.
int Form_Tag_geladen(const QString& text);
// The number of loaded windows whose trimmed tag contains the trimmed text.
int Form_Tag_Anzahl(const QString& text);
// Closes and destroys, from the last loaded down to the second, every window whose
// tag equals text exactly; the first loaded window is never touched.
void Forms_Tag_entladen(const QString& text);

// Sunken outline (grey top and left, white bottom and right) one pixel outside every
// control of the form whose tag is "OL" (any case), drawn on the control's parent
// each time that repaints.
void Rahmen3D_Form(QWidget* form);
// The same outline around one control, drawn on surface (a window or a picture).
void Rahmen3D_zeichnen(QWidget* surface, QWidget* control);

// Clipboard exchange under a fixed prefix.
void Clipboard_Info_senden(const QString& text);
// The text after the prefix (and the clipboard emptied), or "" leaving it unchanged: `done` hears
// it on `context`'s thread once the clipboard answered (at once where it is the program's own).
std::unique_ptr<AnswerTicket> Clipboard_Info_empfangen(QObject* context, std::function<void(const QString&)> done);

inline const QString kClipboardInfoPrefix = QStringLiteral("KVL_CLIPBOARD_INFO:");

} // namespace kvl
