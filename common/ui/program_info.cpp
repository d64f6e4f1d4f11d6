/*
 * Supplies the blue banners, drawn on the spot or loaded from a raw pixel file, and the program
 * information box, whose controls are placed in twips. The box keeps its credit panel below the
 * visible area. A double click on the top picture reaches eventFilter, and show_credits then moves
 * the panel over the other controls and starts two timers: one calls scroll_tick to move the lines
 * up, the other ends the show after ten seconds by moving the panel back and stopping the first.
 */
#include "common/ui/program_info.h"

#include "common/atomic_file.h"
#include "common/regular_file.h"
#include "common/vb_number.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace kvl {

QPixmap banner_pixmap(int w, int h, const QString& line)
{
    QPixmap pm(w, h);
    QPainter p(&pm);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(0, 40, 120));
    g.setColorAt(1, QColor(70, 140, 220));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    // A third of the height, but at least 8 points: a height of 60 gives 20, a height of 20 gives
    // 8 instead of 6.
    f.setPointSize(std::max(8, h / 3));
    p.setFont(f);
    p.drawText(pm.rect().adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, line);
    return pm;
}

namespace {
const QByteArray kBannerTag = QByteArrayLiteral("KVL-BANNER-RGB32\n");

// A 400 by 40 banner gets the tag line followed by "400 40" and a line break; the pixels come
// straight after. Writer and reader both use this function, so a changed tag makes older files
// fail the comparison and the banner is drawn instead.
QByteArray banner_header(int w, int h)
{
    return kBannerTag + QByteArray::number(w) + ' ' + QByteArray::number(h) + '\n';
}
} // namespace

QPixmap banner_picture(const QString& file, int w, int h, const QString& line)
{
    QFile f;
    const QByteArray header = banner_header(w, h);
    // Four bytes per pixel, widened before multiplying so that large sizes do not overflow int.
    const qint64 pixels = qint64(w) * h * 4;
    // The exact size rules out cut-off files. The header is still needed: 400 by 40 and 40 by 400
    // give files of equal length. Whatever fails here ends in drawing the banner.
    if (!file.isEmpty() && open_regular_file(f, file) && f.size() == header.size() + pixels &&
        f.read(header.size()) == header) {
        // Read straight into the picture, which the pixmap then takes over: no copies.
        QImage image(w, h, QImage::Format_RGB32);
        // One read fills the whole picture, which works only while rows have no padding between
        // them; a short read also falls back to drawing.
        if (image.bytesPerLine() == w * 4 && f.read(reinterpret_cast<char*>(image.bits()), pixels) == pixels)
            return QPixmap::fromImage(std::move(image));
    }
    return banner_pixmap(w, h, line);
}

bool write_banner_picture(const QString& file, const QPixmap& banner)
{
    // Brings the pixels into the format banner_picture reads back, whatever format the pixmap
    // uses.
    const QImage image = banner.toImage().convertToFormat(QImage::Format_RGB32);
    QByteArray bytes = banner_header(image.width(), image.height());
    // Copies row by row and takes only width * 4 bytes of each, so padding never gets into the
    // file.
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    return write_file_atomic(file, bytes).ok();
}

// Uses the window's present size, so call it once that is final. The screen area leaves out task
// bars and may not start at 0, hence left() and top(). Without a primary screen the window is not
// moved.
void centre_on_screen(QWidget* w, int raise_twips)
{
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        w->move(r.left() + (r.width() - w->width()) / 2,
                r.top() + (r.height() - w->height()) / 2 - twips_to_pixels(raise_twips));
    }
}

namespace {
QLabel* placed_label(QWidget* parent, const QString& text, int left, int top, int width, int height)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(twips_to_pixels(left), twips_to_pixels(top), twips_to_pixels(width), twips_to_pixels(height));
    return l;
}
} // namespace

ProgramInfoDialog::ProgramInfoDialog(const ProgramInfo& info, const QIcon& icon, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(info.caption);
    texts_.remember_title(this, 25);
    setModal(true);
    // 3005 twips high: the credit panel below stays out of sight.
    setFixedSize(twips_to_pixels(6600), twips_to_pixels(3005));

    top_picture_ = new QLabel(this);
    top_picture_->setPixmap(banner_pixmap(width(), twips_to_pixels(600), info.banner));
    top_picture_->setGeometry(0, 0, width(), twips_to_pixels(600));
    // The label receives the double click, not the dialog, so the dialog has to watch it through
    // eventFilter.
    top_picture_->installEventFilter(this);

    auto* image = new QLabel(this);
    image->setPixmap(icon.pixmap(32, 32));
    image->setGeometry(twips_to_pixels(200), twips_to_pixels(750), 32, 32);

    QLabel* product = placed_label(this, info.product, 900, 700, 3000, 400);
    QFont f = product->font();
    f.setBold(true);
    f.setPointSize(12);
    product->setFont(f);
    // Badges follow each other in steps of 700 twips from 4200. Three fit into the width of 6600;
    // a fourth would start at 6300 and run past the edge.
    int left = 4200;
    for (const QString& badge : info.badges) {
        QLabel* b = placed_label(this, badge, left, 750, 700, 300);
        b->setStyleSheet(QStringLiteral("color: grey;"));
        left += 700;
    }

    texts_.remember(placed_label(this, QStringLiteral("Version ="), 900, 1200, 1300, 300), 104);
    version_ = placed_label(this, info.version, 2200, 1200, 1500, 300);
    version_->setStyleSheet(QStringLiteral("color: red;"));
    exe_date_ = placed_label(this, QString(), 3800, 1200, 1500, 300);
    exe_path_ = placed_label(this, QString(), 900, 1550, 5500, 300);
    ok_ = texts_.button(QStringLiteral("ok"), 60, this);
    ok_->setGeometry(twips_to_pixels(5300), twips_to_pixels(2300), twips_to_pixels(1100), twips_to_pixels(400));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    const QFileInfo fi(info.exe_path);
    // If the program file does not exist, date and path stay blank.
    if (fi.exists()) {
        exe_date_->setText(fi.lastModified().toString(QStringLiteral("dd.MM.yyyy")));
        exe_path_->setText(fi.absoluteFilePath().toLower());
    }

    credit_panel_ = new QWidget(this);
    // The panel lies over the other controls during the animation; without its own background they
    // would show through.
    credit_panel_->setAutoFillBackground(true);
    credit_panel_->setGeometry(0, twips_to_pixels(4500), width(), height());
    placed_label(credit_panel_, QStringLiteral("Software von"), 200, 60, 3000, 300);
    // The lines get a size but no place yet; show_credits positions them at each start.
    for (const QString& t : info.credit_lines) {
        auto* l = new QLabel(t, credit_panel_);
        l->resize(twips_to_pixels(5000), twips_to_pixels(250));
        credit_lines_.append(l);
    }
    scroll_timer_ = new QTimer(this);
    scroll_timer_->setInterval(15);
    connect(scroll_timer_, &QTimer::timeout, this, [this] { scroll_tick(); });
    credit_timer_ = new QTimer(this);
    credit_timer_->setSingleShot(true);
    connect(credit_timer_, &QTimer::timeout, this, [this] {
        credit_panel_->move(0, twips_to_pixels(4500));
        scroll_timer_->stop();
    });
    // Comes after the last text has been registered, since only registered controls can be given
    // their texts.
    Sprachtexte_setzen();
    centre_on_screen(this);
}

void ProgramInfoDialog::keyPressEvent(QKeyEvent* e)
{
    // QDialog would treat Escape as reject() and close the box.
    if (e->key() == Qt::Key_Escape)
        return; // no close box: ok closes
    QDialog::keyPressEvent(e);
}

bool ProgramInfoDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == top_picture_ && e->type() == QEvent::MouseButtonDblClick) {
        show_credits();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void ProgramInfoDialog::show_credits()
{
    // Start positions in twips. They are set on every call, so a repeated animation begins at the
    // bottom again.
    const int tops[4] = {1215, 1440, 1665, 1920};
    for (int i = 0; i < credit_lines_.size() && i < 4; ++i) {
        credit_lines_[i]->move(twips_to_pixels(200), twips_to_pixels(tops[i]));
        // The position is kept in twips because a step of 10 is less than a pixel at 96 dpi; read
        // back from the label's pixel position, the steps would be lost.
        credit_lines_[i]->setProperty("top_twips", tops[i]);
    }
    credit_panel_->move(0, 0);
    credit_panel_->raise();
    scroll_timer_->start();
    credit_timer_->start(10000);
}

void ProgramInfoDialog::scroll_tick()
{
    // The first line decides for all. From 1215 in steps of 10 it reaches 135 after 108 ticks,
    // about 1.6 seconds; later ticks do nothing until credit_timer_ stops the scrolling. All lines
    // move by the same amount, so their spacing is kept.
    if (credit_lines_.isEmpty() || credit_lines_.first()->property("top_twips").toInt() <= 140)
        return;
    for (QLabel* l : credit_lines_) {
        const int t = l->property("top_twips").toInt() - 10;
        l->setProperty("top_twips", t);
        l->move(twips_to_pixels(200), twips_to_pixels(t));
    }
}

} // namespace kvl
