#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

class QMdiSubWindow;

namespace kvl {

// What a page's properties change on its open editor windows.
struct PageWindowChange {
    QString caption; // "<name> (ID=<id>)"
    QSize inner;     // client size in pixels: the page's size
    QColor back_colour;
    enum class Picture { Keep,
                         Set,
                         Clear };
    Picture picture = Picture::Keep;
    QImage image; // with Picture::Set
    QString path; // with Picture::Set and no image: the picture file, decoded cut to the page
};

// The property dialogs reach the editor windows of a page through this interface, by the page
// key (never "the active window": a link command may activate another page meanwhile). A page
// without an open window changes nothing here. The page editor implements it for its windows;
// RegistryPageWindows below serves until then.
class PageWindowUpdates {
public:
    virtual ~PageWindowUpdates() = default;
    // The page dialog's ok: caption, client size, back colour and picture.
    virtual void page_changed(const QString& page_key, const PageWindowChange& change) = 0;
    // The popup positioning's ok: the popup's new client size.
    virtual void popup_resized(const QString& page_key, const QSize& inner) = 0;
};

// The editor windows of a page among the loaded windows (window registry), in load order.
QList<QMdiSubWindow*> page_windows_of(const QString& page_key);

// Applies the changes to the page's windows found in the window registry: caption and client
// size on the sub-window, back colour and picture as the content widget's background.
class RegistryPageWindows : public PageWindowUpdates {
public:
    void page_changed(const QString& page_key, const PageWindowChange& change) override;
    void popup_resized(const QString& page_key, const QSize& inner) override;
};

} // namespace kvl
