#pragma once
#include <QHash>
#include <QIcon>
#include <QMdiSubWindow>
#include <array>

#include "common/ui/text_registry.h"
#include "designer/core/project_tree.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace kvl {

struct PandrelState;

// "Projekt-Übersicht": the open project as a tree of folders, pages and elements. Its close
// box only hides it (the main window then takes the tick off its menu item); the program
// unloads it with unload().
class Design_Project_Overview : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit Design_Project_Overview(PandrelState& st, QWidget* parent = nullptr);
    ~Design_Project_Overview() override;

    QTreeWidget* Proj_Explorer() const { return tree_; }
    // The node last under the mouse pointer ("" when none).
    QString Proj_Select_Node() const { return select_node_; }

    // Projekt_Uebersicht_aufbauen: every node anew.
    void show_nodes(const QList<TreeNode>& nodes);
    // Single nodes, by key. False when the key (or the parent) is unknown or taken.
    bool add_node(const TreeNode& node);
    bool rename_node(const QString& key, const QString& text);
    bool remove_node(const QString& key); // with its children
    QTreeWidgetItem* item(const QString& key) const { return items_.value(key); }
    int node_count() const { return int(items_.size()); }

    // Closes for good (close project, new project, program end); writes the geometry.
    void unload();
    // Writes Proj_Overv_Top, Left, Height, Width (normal state only).
    void save_geometry();
    void Sprachtexte_setzen() { texts_.apply(); }

Q_SIGNALS:
    // Closed with its close box: hidden, not unloaded.
    void hidden_by_user();
    // Double click (or "Seite anzeigen"): the page of a page node; for an element node also the element.
    void page_requested(const QString& page_key, const QString& element_key);
    // Right button on a page node.
    void context_menu_requested(const QString& page_key, const QPoint& global_pos);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void double_clicked(QTreeWidgetItem* item);
    void pointer_at(const QPoint& viewport_pos);

    PandrelState& st_;
    TextRegistry texts_;
    QTreeWidget* tree_ = nullptr;
    QHash<QString, QTreeWidgetItem*> items_;
    std::array<QIcon, 6> icons_; // one per TreeImage, painted once
    QString select_node_;
    bool unloading_ = false;
};

} // namespace kvl
