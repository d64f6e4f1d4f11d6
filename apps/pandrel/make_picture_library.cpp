// Writes the picture library of the program folder (<program folder>/Grafik): button pictures
// in two states, slider tracks and knobs, and page backgrounds, all drawn here.
// Usage: kvl_make_picture_library <picture folder>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>
#include <vector>

namespace {

// A rounded button face: light from above when off, pressed in (light from below) when on.
QImage button(QSize size, QColor colour, bool on, bool round)
{
    // RGB32 has no transparency and a new QImage holds undefined pixels, so the area outside the
    // rounded shape needs the grey fill below.
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(0xF2, 0xF2, 0xF2));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is 2 pixels wide and centred on the path; the inset keeps its outer half inside
    // the picture.
    const QRectF r = QRectF(img.rect()).adjusted(2, 2, -2, -2);
    // The factors are percentages. Off, the light end is raised strongly (160) and the dark end
    // lowered a little (120); on, it is the other way round, so the pressed face is darker as a
    // whole as well as turned over.
    const QColor light = colour.lighter(on ? 110 : 160);
    const QColor dark = colour.darker(on ? 160 : 120);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, on ? dark : light);
    g.setColorAt(1, on ? light : dark);
    QPainterPath path;
    if (round)
        path.addEllipse(r);
    else
        path.addRoundedRect(r, 10, 10);
    // Filled before the outline is drawn, so that the outline lies over the edge of the fill.
    p.fillPath(path, g);
    p.setPen(QPen(colour.darker(200), 2));
    p.drawPath(path);
    if (on) { // a lit lamp in the upper left corner
        // The corner of the surrounding rectangle lies outside an ellipse, so a round button has
        // its lamp a quarter of the size up and left of the centre: for 64 x 64 that is (17, 17).
        // A rectangular one has it at (14, 14).
        const QPointF c = round ? r.center() - QPointF(r.width() / 4, r.height() / 4) : r.topLeft() + QPointF(12, 12);
        QRadialGradient lamp(c, 6);
        lamp.setColorAt(0, Qt::white);
        lamp.setColorAt(1, QColor(0xFF, 0xD0, 0x30));
        p.setPen(Qt::NoPen);
        p.setBrush(lamp);
        p.drawEllipse(c, 5, 5);
    }
    return img;
}

QImage track(QSize size, bool horizontal)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(0xD8, 0xD8, 0xD8));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The groove is 8 pixels thick, centred across the track, and stops 8 pixels short of both
    // ends: 300 x 40 gives a groove 284 long starting at (8, 16).
    const QRectF groove = horizontal ? QRectF(8, size.height() / 2.0 - 4, size.width() - 16, 8)
                                     : QRectF(size.width() / 2.0 - 4, 8, 8, size.height() - 16);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRoundedRect(groove, 4, 4);
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    for (int i = 0; i <= 10; ++i) { // scale marks
        // Eleven marks divide the groove's length into ten parts, the first and last exactly at
        // its ends: for a length of 300 they stand at 8, 36.4 and so on up to 292.
        const double t = 8 + (horizontal ? size.width() - 16 : size.height() - 16) * i / 10.0;
        if (horizontal)
            p.drawLine(QPointF(t, 2), QPointF(t, 8));
        else
            p.drawLine(QPointF(2, t), QPointF(8, t));
    }
    return img;
}

QImage knob(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    // The same grey as the track's ground, so the corners left by the knob's rounding do not stand
    // out on it.
    img.fill(QColor(0xD8, 0xD8, 0xD8));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(img.rect()).adjusted(1, 1, -1, -1);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(0xF0, 0xF0, 0xF0));
    g.setColorAt(1, QColor(0x70, 0x70, 0x70));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);
    return img;
}

QImage background(QSize size, QColor top, QColor bottom, bool lines)
{
    // No fill is needed here, as the gradient below covers every pixel.
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(img.rect(), g);
    if (lines) {
        // White at an alpha of 40 out of 255 lets the gradient show through the lines.
        p.setPen(QPen(QColor(255, 255, 255, 40), 1));
        for (int y = 0; y < size.height(); y += 20)
            p.drawLine(0, y, size.width(), y);
    }
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    // No window system is needed to paint shapes into a QImage; the application object lets Qt
    // find its image format plugins, which the JPEG files may depend on.
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvl_make_picture_library <picture folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder is already there. Pictures of the same names are then
    // overwritten and other files stay.
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "kvl_make_picture_library: cannot create %s\n", argv[1]);
        return 1;
    }
    struct Picture {
        QString name;
        QImage image;
    };
    std::vector<Picture> pictures;
    const struct {
        const char* name;
        QColor colour;
    } colours[] = {{"blau", QColor(0x30, 0x60, 0xC0)},
                   {"gruen", QColor(0x30, 0x90, 0x40)},
                   {"rot", QColor(0xC0, 0x30, 0x30)},
                   {"grau", QColor(0x80, 0x80, 0x80)}};
    for (const auto& c : colours) {
        // Each colour gives a pair of the same size, for example Taste_blau_aus.bmp and
        // Taste_blau_an.bmp, eight pictures in all.
        for (const bool on : {false, true}) {
            pictures.push_back({QStringLiteral("Taste_%1_%2.bmp").arg(QLatin1String(c.name), QLatin1String(on ? "an" : "aus")),
                                button(QSize(120, 60), c.colour, on, false)});
        }
    }
    pictures.push_back({QStringLiteral("Taste_rund_aus.bmp"), button(QSize(64, 64), colours[0].colour, false, true)});
    pictures.push_back({QStringLiteral("Taste_rund_an.bmp"), button(QSize(64, 64), colours[0].colour, true, true)});
    pictures.push_back({QStringLiteral("Regler_Bahn_waagerecht.bmp"), track(QSize(300, 40), true)});
    pictures.push_back({QStringLiteral("Regler_Bahn_senkrecht.bmp"), track(QSize(40, 300), false)});
    pictures.push_back({QStringLiteral("Regler_Knopf.bmp"), knob(QSize(40, 40))});
    pictures.push_back({QStringLiteral("Hintergrund_Abend.jpg"), background(QSize(800, 600), QColor(0x20, 0x30, 0x60), QColor(0x80, 0x50, 0x70), false)});
    pictures.push_back({QStringLiteral("Hintergrund_Hell.jpg"), background(QSize(800, 600), QColor(0xF0, 0xF0, 0xF0), QColor(0xB8, 0xC8, 0xD8), false)});
    pictures.push_back({QStringLiteral("Hintergrund_Linien.jpg"), background(QSize(800, 600), QColor(0x30, 0x30, 0x30), QColor(0x10, 0x10, 0x10), true)});
    for (const Picture& pic : pictures) {
        const QString path = dir.filePath(pic.name);
        // QImage chooses the format from the file name's ending, so the ending in the list decides
        // between BMP and JPEG. The first failure ends the run; pictures saved before it remain.
        if (!pic.image.save(path)) {
            std::fprintf(stderr, "kvl_make_picture_library: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
