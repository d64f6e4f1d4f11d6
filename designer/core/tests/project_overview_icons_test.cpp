// The project overview's node pictures: one per kind, shared by every node of the kind.
#include "designer/core/pandrel_state.h"
#include "designer/core/project_tree.h"
#include "designer/core/ui/project_overview.h"

#include <QIcon>
#include <QImage>
#include <QSet>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace kvl;

// Builds a tree of four pages with six elements each and checks icons by cache key first, then by
// pixels. The key shows that nodes of one kind share one icon. The pixels show that different
// kinds also look different, which different keys alone would not prove.
TEST(ScaleProjectOverview, NodesOfAKindShareOnePictureOfTheirKind)
{
    PandrelState st;
    Design_Project_Overview tree(st);
    QList<TreeNode> nodes = tree_folder_nodes();
    const TreeImage element_kinds[] = {TreeImage::Button, TreeImage::VerticalSlider, TreeImage::HorizontalSlider};
    for (int p = 1; p <= 4; ++p) {
        // Even numbers become popup pages, so the pages are PA1, PP2, PA3 and PP4.
        const bool popup = p % 2 == 0;
        const QString page = (popup ? QStringLiteral("PP") : QStringLiteral("PA")) + QString::number(p);
        nodes.append({page, popup ? QStringLiteral("PP") : QStringLiteral("PA"), QStringLiteral("Seite"),
                      popup ? TreeImage::PopupPage : TreeImage::StandardPage, QString::number(p)});
        for (int e = 0; e < 6; ++e) {
            // With e running from 0 to 5, e % 3 gives every element kind twice on each page, so
            // sharing is tested within a page as well as across pages.
            const TreeImage kind = element_kinds[e % 3];
            const QString key = (kind == TreeImage::Button ? QStringLiteral("BU") : QStringLiteral("LE")) + QString::number(p * 10 + e);
            nodes.append({key, page, QStringLiteral("Element"), kind, QString::number(p * 10 + e) + page});
        }
    }
    tree.show_nodes(nodes);
    ASSERT_EQ(tree.node_count(), nodes.size());

    QHash<int, qint64> key_of_kind;
    QHash<int, QImage> picture_of_kind;
    for (const TreeNode& n : nodes) {
        const QIcon icon = tree.item(n.key)->icon(0);
        ASSERT_FALSE(icon.isNull()) << n.key.toStdString();
        const int kind = int(n.image);
        if (!key_of_kind.contains(kind)) {
            key_of_kind.insert(kind, icon.cacheKey());
            picture_of_kind.insert(kind, icon.pixmap(16, 16).toImage());
        }
        EXPECT_EQ(icon.cacheKey(), key_of_kind.value(kind)) << n.key.toStdString(); // painted once
    }
    // The loops above add five kinds, two of pages and three of elements, so the sixth has to come
    // from the folder nodes.
    ASSERT_EQ(key_of_kind.size(), 6);
    // Six different pictures.
    const QList<QImage> pictures = picture_of_kind.values();
    for (qsizetype a = 0; a < pictures.size(); ++a)
        for (qsizetype b = a + 1; b < pictures.size(); ++b)
            EXPECT_NE(pictures[a], pictures[b]);
}
