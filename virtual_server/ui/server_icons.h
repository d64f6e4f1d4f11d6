/*
 * Declares the drawn pictures, chosen by enumerator and returned as ready icons, and a small round
 * widget that shows one colour and repaints itself when that colour changes.
 */
#pragma once
#include <QColor>
#include <QIcon>
#include <QWidget>

namespace kvl {

// Small drawn pictures of the server window (no picture files are shipped).
enum class ServerGlyph { Info,
                         Error,
                         Dde,
                         Protocol,
                         Open,
                         Filter,
                         TopmostOff,
                         TopmostOn,
                         Minimize,
                         Normal,
                         End,
                         Sizer,
                         Clear,
                         Marker,
                         Search,
                         AddRight,
                         Tray };
// The size is the side of a square in pixels.
QIcon server_icon(ServerGlyph glyph, int size = 16);

// A round lamp (LED_online, LED_Protocol, Blink_Image).
class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(QWidget* parent = nullptr, const QColor& colour = Qt::red);
    QColor colour() const { return colour_; }
    void set_colour(const QColor& c);
    // Same size as the constructor fixes; a caller wanting another one calls setFixedSize
    // afterwards, as the status area does for its small dots.
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor colour_;
};

} // namespace kvl
