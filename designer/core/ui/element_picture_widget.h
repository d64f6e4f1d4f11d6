#pragma once
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace kvl {

// A button, a track or a knob on a page window: its picture stretched over it. The editor and
// the simulation windows derive their element views from it and forward the mouse.
class ElementPictureWidget : public QWidget {
public:
    explicit ElementPictureWidget(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void set_picture(const QImage& picture)
    {
        picture_ = picture;
        pixmap_ = QPixmap::fromImage(picture);
        update();
    }
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(rect(), pixmap_);
    }

private:
    QImage picture_;
    QPixmap pixmap_;
};

} // namespace kvl
