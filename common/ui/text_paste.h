#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace kvl {

// Every text paste of the program's text fields (line edits, editable combo boxes, text edits)
// reads the clipboard through the bounded reader and inserts its text once it arrived: the paste
// keys, the middle button (the selection) and the context menu's paste. The context menu opens
// at once, its paste enabled from the clipboard's answer. No window thread waits for the owner
// of the clipboard. Installed once on the application; further calls do nothing.
void guard_text_pastes();

// How a text came into a field.
enum class PasteWay { Keys, Menu, Middle };

// A field's own use of what is pasted into it: `pasted` hears each text after it was inserted.
void on_text_pasted(QWidget* field, std::function<void(const QString& text, PasteWay way)> pasted);

} // namespace kvl
