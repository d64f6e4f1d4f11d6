/*
 * Builds the project tree as a flat list in which a parent always stands before its children, so a
 * view can insert the nodes in one pass. Projekt_Uebersicht_aufbauen loads the page, button and
 * slider files whole, walks the pages by record number and follows each page's element slots into
 * the other two buffers. The node builders decide what is shown and return nullopt for the rest.
 */
#include "designer/core/project_tree.h"

#include "common/language.h"

namespace kvl {

QList<TreeNode> tree_folder_nodes()
{
    return {
        {QStringLiteral("PA"), QString(), text(730, QStringLiteral("1. Standard-Seiten")), TreeImage::Folder,
         QStringLiteral("PAGE_FOLDER")},
        {QStringLiteral("PP"), QString(), text(731, QStringLiteral("2. Popup-Seiten")), TreeImage::Folder,
         QStringLiteral("POPUP_FOLDER")},
    };
}

std::optional<TreeNode> page_node(const SEITE_Typ& page)
{
    if (page.Deleted != 0)
        return std::nullopt;
    TreeImage image;
    if (page.Kind == QLatin1String("PA"))
        image = TreeImage::StandardPage;
    else if (page.Kind == QLatin1String("PP"))
        image = TreeImage::PopupPage;
    else
        return std::nullopt;
    return TreeNode{page.key(), page.Kind, page.Name, image, QString::number(page.ID)};
}

std::optional<TreeNode> button_node(const TASTE_Typ& b, const QString& page_key)
{
    if (b.Deleted != 0)
        return std::nullopt;
    return TreeNode{QStringLiteral("BU%1").arg(b.ID), page_key, b.Name, TreeImage::Button,
                    QString::number(b.ID) + page_key};
}

std::optional<TreeNode> slider_node(const REGLER_Typ& g, const QString& page_key)
{
    if (g.Deleted != 0 || !(g.horizontal() || g.vertical()))
        return std::nullopt;
    return TreeNode{QStringLiteral("LE%1").arg(g.ID), page_key, g.Name,
                    g.horizontal() ? TreeImage::HorizontalSlider : TreeImage::VerticalSlider,
                    QString::number(g.ID) + page_key};
}

namespace {
// Record n (1-based) of a file read as a whole; empty when there is none.
QByteArray record_of(const QByteArray& all, int size, qint64 n)
{
    // A slot may name a record past the end of its file. A record cut short counts as absent: 1300
    // bytes at size 646 hold records 1 and 2, and record 3 comes back empty.
    if (n < 1 || n * size > all.size())
        return {};
    return all.mid((n - 1) * size, size);
}
} // namespace

QList<TreeNode> Projekt_Uebersicht_aufbauen(PanelFiles& files)
{
    // Each file is read once; the records are taken from memory.
    const QByteArray pages = files.Datei_Seiten().read_all();
    const QByteArray buttons = files.Datei_Tasten().read_all();
    const QByteArray sliders = files.Datei_Regler().read_all();
    QList<TreeNode> nodes = tree_folder_nodes();
    const qint64 page_count = pages.size() / SEITE_Typ::kSize;
    nodes.reserve(qsizetype(page_count) * 8);
    for (qint64 id = 1; id <= page_count; ++id) {
        const SEITE_Typ page = SEITE_Typ::read(record_of(pages, SEITE_Typ::kSize, id));
        const auto node = page_node(page);
        // A page without a node takes its elements with it, as they would have no parent in the
        // tree.
        if (!node)
            continue;
        nodes.append(*node);
        for (const Element_Slot_Typ& slot : page.Slots) {
            // Free slots may lie between used ones, so the walk goes on to the last slot.
            if (slot.ID <= 0)
                continue;
            std::optional<TreeNode> element;
            if (slot.Kind == QLatin1String("BU")) {
                const QByteArray r = record_of(buttons, TASTE_Typ::kSize, slot.ID);
                if (!r.isEmpty())
                    element = button_node(TASTE_Typ::read(r), node->key);
            } else if (slot.Kind == QLatin1String("LE")) {
                const QByteArray r = record_of(sliders, REGLER_Typ::kSize, slot.ID);
                if (!r.isEmpty())
                    element = slider_node(REGLER_Typ::read(r), node->key);
            }
            if (element)
                nodes.append(*element);
        }
    }
    return nodes;
}

QString page_key_of_tag(const QString& tag)
{
    // The element ID in front consists of digits, so the first P begins the page key. A page's own
    // tag, such as "3", holds no P and gives an empty string.
    const qsizetype p = tag.indexOf(QLatin1Char('P'));
    return p < 0 ? QString() : tag.mid(p);
}

qint32 id_of_key(const QString& key)
{
    bool ok = false;
    // Skips the two letters of the prefix. The folder keys "PA" and "PP" leave an empty text,
    // which toInt rejects, so they give 0.
    const qint32 id = key.mid(2).toInt(&ok);
    return ok ? id : 0;
}

} // namespace kvl
