/*
 * Shows the project as a tree in an MDI sub-window, where string keys tie the nodes together. Each
 * item carries its key in Qt::UserRole and its tag in the role after it, while items_ maps the key
 * back to the item, so adding and removing must keep both in step. Mouse events on the tree's
 * viewport pass through eventFilter(), which records the node under the pointer in select_node_
 * and turns clicks into signals. Closing has two paths, hiding or really closing, chosen by
 * unloading_.
 */
#include "designer/core/ui/project_overview.h"

#include "common/vb_number.h"
#include "designer/core/pandrel_state.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QTreeWidget>

namespace kvl {

namespace {

const QString kTag = QStringLiteral("Projekt-Übersicht");

// Paints the icon in code on a transparent 16 by 16 pixmap. The painter is still active when the
// icon is made from the pixmap.
QIcon tree_icon(TreeImage image)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    switch (image) {
    case TreeImage::Folder:
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(1, 4, 14, 10);
        p.drawRect(1, 2, 6, 2);
        break;
    case TreeImage::StandardPage:
        p.setBrush(Qt::white);
        p.drawRect(2, 1, 11, 14);
        p.drawLine(4, 5, 11, 5);
        p.drawLine(4, 8, 11, 8);
        break;
    case TreeImage::PopupPage:
        p.setBrush(QColor(255, 255, 200));
        p.drawRect(2, 3, 12, 10);
        p.fillRect(3, 4, 11, 3, QColor(0, 0, 128));
        break;
    case TreeImage::Button:
        p.setBrush(QColor(90, 140, 210));
        p.drawRoundedRect(1, 4, 14, 8, 2, 2);
        break;
    case TreeImage::VerticalSlider:
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(7, 1, 2, 14);
        p.setBrush(QColor(60, 90, 160));
        p.drawRect(3, 7, 10, 4);
        break;
    case TreeImage::HorizontalSlider:
        p.setBrush(QColor(0xA0, 0xA0, 0xA0));
        p.drawRect(1, 7, 14, 2);
        p.setBrush(QColor(60, 90, 160));
        p.drawRect(6, 3, 4, 10);
        break;
    }
    return QIcon(pm);
}

// The two top folders have the bare prefixes as their keys. A page key is longer, so "PA" is a
// folder and "PA12" a page.
bool is_folder_key(const QString& key)
{
    return key == QLatin1String("PA") || key == QLatin1String("PP");
}

bool is_page_key(const QString& key)
{
    return !is_folder_key(key) && (key.startsWith(QLatin1String("PA")) || key.startsWith(QLatin1String("PP")));
}

} // namespace

Design_Project_Overview::Design_Project_Overview(PandrelState& st, QWidget* parent)
    : QMdiSubWindow(parent), st_(st)
{
    setObjectName(QStringLiteral("Design_Project_Overview"));
    setWindowTitle(QStringLiteral("Projekt-Übersicht"));
    setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The callback writes to tree_, which is still null here, so it must not run before the tree
    // is created below.
    texts_.remember_custom(732, [this](const QString& t) {
        setWindowTitle(t);
        tree_->setWindowTitle(t);
    });
    tree_ = new QTreeWidget(this);
    // The window as the window lookups see it.
    tree_->setProperty("Tag", kTag);
    tree_->setWindowTitle(windowTitle());
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setMouseTracking(true);
    // Two filters are needed: mouse and tool tip events arrive at the viewport, focus changes at
    // the tree itself.
    tree_->viewport()->installEventFilter(this);
    tree_->installEventFilter(this);
    tree_->setContextMenuPolicy(Qt::NoContextMenu);
    setWidget(tree_);
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { double_clicked(item); });

    // The stored geometry is in twips and is converted to pixels here; save_geometry() converts it
    // back.
    const QRectF g = read_window_geometry(st_.INI_Datei, QStringLiteral("Proj_Overv_"), 6050, 2800);
    setGeometry(twips_to_pixels(g.left()), twips_to_pixels(g.top()), twips_to_pixels(g.width()),
                twips_to_pixels(g.height()));
    Sprachtexte_setzen();
    show_nodes(tree_folder_nodes());
}

Design_Project_Overview::~Design_Project_Overview() = default;

void Design_Project_Overview::show_nodes(const QList<TreeNode>& nodes)
{
    // Clearing the tree deletes its items, so the raw pointers in items_ have to go with them.
    tree_->clear();
    items_.clear();
    for (const TreeNode& n : nodes)
        add_node(n);
    if (QTreeWidgetItem* pa = items_.value(QStringLiteral("PA")))
        pa->setExpanded(true);
    if (QTreeWidgetItem* pp = items_.value(QStringLiteral("PP")))
        pp->setExpanded(true);
}

// The parent must already be in the tree, so a list of nodes has to name parents before their
// children. An empty or duplicate key or an unknown parent adds nothing.
bool Design_Project_Overview::add_node(const TreeNode& node)
{
    if (node.key.isEmpty() || items_.contains(node.key))
        return false;
    QTreeWidgetItem* item = nullptr;
    if (node.parent.isEmpty()) {
        item = new QTreeWidgetItem(tree_);
    } else {
        QTreeWidgetItem* parent = items_.value(node.parent);
        if (!parent)
            return false;
        item = new QTreeWidgetItem(parent);
    }
    item->setText(0, node.text);
    // Image value 1 uses slot 0 and 6 uses slot 5. A value of 0 wraps round to a huge number,
    // fails the bounds check and leaves the item without an icon.
    const size_t kind = size_t(node.image) - 1;
    if (kind < icons_.size()) {
        if (icons_[kind].isNull())
            icons_[kind] = tree_icon(node.image);
        item->setIcon(0, icons_[kind]);
    }
    item->setData(0, Qt::UserRole, node.key);
    item->setData(0, Qt::UserRole + 1, node.tag);
    items_.insert(node.key, item);
    return true;
}

bool Design_Project_Overview::rename_node(const QString& key, const QString& text)
{
    QTreeWidgetItem* item = items_.value(key);
    if (!item)
        return false;
    item->setText(0, text);
    return true;
}

bool Design_Project_Overview::remove_node(const QString& key)
{
    QTreeWidgetItem* item = items_.value(key);
    if (!item)
        return false;
    // Walks the whole subtree to take every descendant's key out of items_, which would otherwise
    // keep pointers to deleted items.
    QList<QTreeWidgetItem*> pending{item};
    while (!pending.isEmpty()) {
        QTreeWidgetItem* it = pending.takeLast();
        items_.remove(it->data(0, Qt::UserRole).toString());
        for (int i = 0; i < it->childCount(); ++i)
            pending.append(it->child(i));
    }
    if (select_node_ == key)
        select_node_.clear();
    // Deleting the item also deletes its children and takes it out of the tree, so this must
    // follow the walk above.
    delete item;
    return true;
}

// A page node reports its own key with an empty element key. An element node finds its page
// through its tag and reports both; a folder does nothing.
void Design_Project_Overview::double_clicked(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const QString key = item->data(0, Qt::UserRole).toString();
    if (is_folder_key(key))
        return;
    if (is_page_key(key)) {
        Q_EMIT page_requested(key, QString());
        return;
    }
    const QString page = page_key_of_tag(item->data(0, Qt::UserRole + 1).toString());
    if (!page.isEmpty())
        Q_EMIT page_requested(page, key);
}

// Over empty space the selected key becomes empty.
void Design_Project_Overview::pointer_at(const QPoint& viewport_pos)
{
    QTreeWidgetItem* item = tree_->itemAt(viewport_pos);
    select_node_ = item ? item->data(0, Qt::UserRole).toString() : QString();
}

bool Design_Project_Overview::eventFilter(QObject* watched, QEvent* e)
{
    if (!tree_) // QMdiSubWindow filters its own parts before the tree exists
        return QMdiSubWindow::eventFilter(watched, e);
    if (watched == tree_->viewport()) {
        switch (e->type()) {
        case QEvent::MouseMove:
            pointer_at(static_cast<QMouseEvent*>(e)->position().toPoint());
            break;
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            pointer_at(m->position().toPoint());
            // Consuming the press keeps the tree from handling it as well. Other presses go on to
            // the tree.
            if (m->button() == Qt::RightButton && is_page_key(select_node_)) {
                Q_EMIT context_menu_requested(select_node_, m->globalPosition().toPoint());
                return true;
            }
            break;
        }
        case QEvent::ToolTip: {
            auto* h = static_cast<QHelpEvent*>(e);
            pointer_at(h->pos());
            // The tip leaves out the first two characters of the key, so "PA12" shows "ID=12".
            if (st_.Optionen.ED_ToolTips == 1 && !select_node_.isEmpty() && !is_folder_key(select_node_))
                QToolTip::showText(h->globalPos(), QStringLiteral("ID=") + select_node_.mid(2), tree_);
            else
                QToolTip::hideText();
            return true;
        }
        default:
            break;
        }
    } else if (watched == tree_ && e->type() == QEvent::FocusOut) {
        select_node_.clear();
    }
    return QMdiSubWindow::eventFilter(watched, e);
}

void Design_Project_Overview::save_geometry()
{
    // A minimised or maximised window has no normal size to store, so the earlier entry stays.
    if (isMinimized() || isMaximized())
        return;
    const QRect g = geometry();
    write_window_geometry(st_.INI_Datei, QStringLiteral("Proj_Overv_"),
                          QRectF(pixels_to_twips(g.left()), pixels_to_twips(g.top()), pixels_to_twips(g.width()),
                                 pixels_to_twips(g.height())));
}

void Design_Project_Overview::unload()
{
    // Must be set before close(), since closeEvent() reads it to tell this call from the close
    // box.
    unloading_ = true;
    close();
}

void Design_Project_Overview::closeEvent(QCloseEvent* e)
{
    save_geometry();
    if (!unloading_) {
        // Ignoring the event keeps the window and its tree alive, so it can be shown again with
        // its nodes.
        e->ignore();
        hide();
        Q_EMIT hidden_by_user();
        return;
    }
    QMdiSubWindow::closeEvent(e);
}

} // namespace kvl
