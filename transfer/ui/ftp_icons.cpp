/*
 * Supplies the pictures for the pane rows and keeps them in a cache. ftp_file_icon forms a key
 * from the kind and the link flag; on a miss make_icon asks the style for a picture or has
 * page_icon paint a page, and link_icon lays an arrow over the plain picture. The cache has no
 * lock and pixmaps need the GUI application, so calls belong on the GUI thread while the
 * QApplication exists.
 */
#include "transfer/ui/ftp_icons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace kvl {

namespace {

// A page with a folded corner and a coloured band that tells the kind of file.
QIcon page_icon(const QColor& band)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QPolygon page({QPoint(2, 0), QPoint(10, 0), QPoint(13, 3), QPoint(13, 15), QPoint(2, 15)});
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawPolygon(page);
    p.drawLine(10, 0, 10, 3);
    p.drawLine(10, 3, 13, 3);
    p.fillRect(QRect(4, 7, 8, 6), band);
    return QIcon(pm);
}

QIcon make_icon(FileIcon icon)
{
    QStyle* style = QApplication::style();
    switch (icon) {
    case FileIcon::Folder: return style->standardIcon(QStyle::SP_DirIcon);
    case FileIcon::Drive: return style->standardIcon(QStyle::SP_DriveHDIcon);
    case FileIcon::Up: return style->standardIcon(QStyle::SP_FileDialogToParent);
    case FileIcon::Other: return style->standardIcon(QStyle::SP_FileIcon);
    case FileIcon::Picture: return page_icon(QColor(40, 160, 60));
    case FileIcon::TextDocument: return page_icon(QColor(40, 90, 200));
    case FileIcon::StudioProject: return page_icon(QColor(230, 130, 20));
    case FileIcon::PanelProject: return page_icon(QColor(140, 60, 180));
    case FileIcon::Email: return page_icon(QColor(230, 200, 40));
    case FileIcon::Macro: return page_icon(QColor(200, 40, 40));
    case FileIcon::PortFile: return page_icon(QColor(20, 150, 150));
    case FileIcon::WebPage: return page_icon(QColor(80, 160, 230));
    case FileIcon::Data: return page_icon(QColor(120, 120, 120));
    case FileIcon::Xml: return page_icon(QColor(150, 100, 50));
    case FileIcon::Archive: return page_icon(QColor(60, 60, 60));
    }
    // Each case above returns, so only a value outside the list gets here and receives the plain
    // file picture.
    return style->standardIcon(QStyle::SP_FileIcon);
}

// The picture with a link's arrow over its lower left corner.
QIcon link_icon(const QIcon& base)
{
    QPixmap pm = base.pixmap(16, 16);
    // A painter cannot begin on a null pixmap, so the arrow then goes on an empty ground.
    if (pm.isNull()) {
        pm = QPixmap(16, 16);
        pm.fill(Qt::transparent);
    }
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(0, 8, 7, 7);
    p.setPen(QColor(20, 20, 160));
    p.drawLine(2, 13, 5, 10);
    p.drawLine(3, 10, 5, 10);
    p.drawLine(5, 10, 5, 12);
    return QIcon(pm);
}

} // namespace

QIcon ftp_file_icon(FileIcon icon, bool link)
{
    // Pictures must not outlive the application object.
    static QHash<int, QIcon> cache;
    // A static is initialised once, so the cleanup is connected at the first call and not again.
    static const bool hooked = [] {
        QObject::connect(qApp, &QObject::destroyed, [] { cache.clear(); });
        return true;
    }();
    Q_UNUSED(hooked);
    // Kind 3 gives 6 without a link and 7 with one, so no two pairs share a key.
    const int key = int(icon) * 2 + (link ? 1 : 0);
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.insert(key, link ? link_icon(ftp_file_icon(icon)) : make_icon(icon));
    return *it;
}

} // namespace kvl
