#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace kvl {

struct PandrelState;
class PageWindowUpdates;

// What the property dialogs reach outside their own records: the designer's state, the open
// page editor windows, the project tree, the main window's caption and the help.
struct PropertyContext {
    PandrelState& st;
    PageWindowUpdates* windows = nullptr;
    // Selects the tree node of the key and gives it the text.
    std::function<void(const QString& key, const QString& text)> rename_node;
    // The main window's caption.
    std::function<void(const QString& caption)> set_caption;
    // Help by context number or keyword.
    std::function<void(const QString& topic)> show_help;
};

// The common ground of the property dialogs: placed 600 twips above the middle of the screen.
void place_property_dialog(QWidget* dialog);

} // namespace kvl
