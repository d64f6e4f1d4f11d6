#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "designer/core/panel_files.h"

namespace kvl {

// Pictures of the tree's image list.
enum class TreeImage { Folder = 1,
                       StandardPage = 2,
                       PopupPage = 3,
                       Button = 4,
                       VerticalSlider = 5,
                       HorizontalSlider = 6 };

// One node of the project tree; keys are unique in the tree.
struct TreeNode {
    QString key;    // "PA", "PP", "PA3", "BU17", "LE4"
    QString parent; // "" for the two folders
    QString text;
    TreeImage image = TreeImage::Folder;
    QString tag; // "PAGE_FOLDER", page ID, or element ID + page key ("17PA3")
    bool operator==(const TreeNode&) const = default;
};

// The two folder nodes.
QList<TreeNode> tree_folder_nodes();
// The node of a page (standard or popup); nullopt for a deleted page or another kind.
std::optional<TreeNode> page_node(const SEITE_Typ& page);
// The node of a button or slider under its page; nullopt when deleted (or a slider of another orientation).
std::optional<TreeNode> button_node(const TASTE_Typ& button, const QString& page_key);
std::optional<TreeNode> slider_node(const REGLER_Typ& slider, const QString& page_key);

// Projekt_Uebersicht_aufbauen: the whole tree from the element files, in insertion order:
// folders, then pages in ID order, each followed by its elements in slot order.
QList<TreeNode> Projekt_Uebersicht_aufbauen(PanelFiles& files);

// A node's page key and element of an element node's tag ("17PA3" -> "PA3").
QString page_key_of_tag(const QString& tag);
// The ID in a node key ("BU17" -> 17).
qint32 id_of_key(const QString& key);

} // namespace kvl
