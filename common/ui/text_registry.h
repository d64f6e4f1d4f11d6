#pragma once
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QObject;
class QWidget;
class QTabWidget;
class QComboBox;
class QListWidget;
class QTableWidget;
class QLabel;
class QPushButton;
class QCheckBox;
class QGroupBox;
class QMenu;
class QAction;

namespace kvl {

// The numbered texts of one window. The window fills it once while it builds its
// controls and calls apply() from its Sprachtexte_setzen: every remembered control
// takes text n of the language file when that is not empty and keeps its design
// text otherwise. Controls destroyed meanwhile are skipped.
class TextRegistry {
public:
    // Text, title or caption of a button, label, group box, action or menu.
    void remember(QObject* target, int text_no);
    // The same with a prefix put before the language text (menu entries with two blanks).
    void remember(QObject* target, int text_no, const QString& prefix);
    // The same with an ending too (labels "Name :" take text n and " :").
    void remember(QObject* target, int text_no, const QString& prefix, const QString& suffix);
    void remember_tooltip(QWidget* target, int text_no);
    void remember_title(QWidget* window, int text_no);
    void remember_tab(QTabWidget* tabs, int index, int text_no);
    // Entry `index` of a combo box or list.
    void remember_entry(QComboBox* box, int index, int text_no);
    void remember_entry(QListWidget* list, int index, int text_no);
    // Column header of a table.
    void remember_header(QTableWidget* table, int column, int text_no);
    // Anything else: called with the text when the language file holds one.
    void remember_custom(int text_no, std::function<void(const QString&)> set);

    // A control made with its design text and remembered under text n in one call.
    QLabel* label(const QString& caption, int text_no, QWidget* parent);
    QPushButton* button(const QString& caption, int text_no, QWidget* parent);
    QCheckBox* check_box(const QString& caption, int text_no, QWidget* parent);
    QGroupBox* group(const QString& caption, int text_no, QWidget* parent);
    QAction* action(QMenu* menu, const QString& caption, int text_no);
    QMenu* menu(QMenu* parent_menu, const QString& caption, int text_no);

    // Relabels every remembered control; does nothing while no language file is open.
    void apply() const;
    int size() const { return int(entries_.size()); }

private:
    struct Entry {
        int text_no = 0;
        QPointer<QObject> target; // null for custom entries
        bool guarded = false;     // the target was given and must still live
        std::function<void(QObject*, const QString&)> set;
    };
    void add(QObject* target, int text_no, std::function<void(QObject*, const QString&)> set);
    std::vector<Entry> entries_;
};

} // namespace kvl
