#pragma once
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace kvl {

// A button, a track or a knob on a page window: its picture stretched over it. The editor and
// the simulation windows derive their element views from it and forward the mouse. The picture
// is held once, as decoded (no larger than shown); its own size is kept beside it.
class ElementPictureWidget : public QWidget {
public:
    explicit ElementPictureWidget(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // A null picture shows what lies under the element (a picture given back, until it is
    // decoded again).
    void set_picture(const QImage& picture, QSize own_size = {})
    {
        setAttribute(Qt::WA_OpaquePaintEvent, !picture.isNull());
        picture_ = picture;
        own_size_ = own_size.isValid() ? own_size : picture.size();
        update();
    }
    const QImage& picture() const { return picture_; }
    // The picture file's own size (the template's size for a template).
    QSize own_size() const { return own_size_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(rect(), picture_);
    }

private:
    QImage picture_;
    QSize own_size_;
};

} // namespace kvl
