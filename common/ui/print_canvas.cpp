#include "common/ui/print_canvas.h"

#include "common/atomic_file.h"
#include "common/language.h"
#include "common/ui/prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cmath>

namespace kvl {

const QString PrintCanvas::kDefaultFamily = QStringLiteral("MS Sans Serif");

namespace {

// The print-outs name the fonts of the original system; map them onto installed ones.
void install_font_substitutes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QStringList families = QFontDatabase::families();
    auto pick = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (families.contains(QLatin1String(n)))
                return QString::fromLatin1(n);
        return QString();
    };
    const QString sans = pick({"DejaVu Sans", "Liberation Sans", "Sans Serif"});
    const QString serif = pick({"DejaVu Serif", "Liberation Serif", "Serif"});
    for (const char* n : {"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Tahoma"})
        if (!families.contains(QLatin1String(n)) && !sans.isEmpty())
            QFont::insertSubstitution(QString::fromLatin1(n), sans);
    for (const char* n : {"MS Serif", "Times New Roman"})
        if (!families.contains(QLatin1String(n)) && !serif.isEmpty())
            QFont::insertSubstitution(QString::fromLatin1(n), serif);
}

int truncate_mm(double v)
{
    return int(std::floor(v + 1e-6));
}

} // namespace

bool prepare_printer(QPrinter& printer, const QString& printer_name, qint16 orientation)
{
    if (printer_name.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setFullPage(false);
        printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(printer_name);
        if (printer.printerName() != printer_name || printer.outputFormat() != QPrinter::NativeFormat)
            return false;
        const QPrinterInfo info(printer);
        if (info.defaultPageSize().isValid())
            printer.setPageSize(info.defaultPageSize());
        printer.setFullPage(false);
        printer.setPageMargins(printer.pageLayout().minimumMargins(), printer.pageLayout().units());
    }
    printer.setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    return printer.isValid();
}

int printable_width_mm(const QPrinter& printer)
{
    return truncate_mm(printer.pageLayout().paintRect(QPageLayout::Millimeter).width());
}

int printable_height_mm(const QPrinter& printer)
{
    return truncate_mm(printer.pageLayout().paintRect(QPageLayout::Millimeter).height());
}

void show_printer_problem(QWidget* parent, const QString& reason)
{
    PromptService::message(parent, with_reason(text(928, QStringLiteral("Drucker-Probleme !")), reason), text(927, QStringLiteral("Fehler")), QMessageBox::Critical);
}

PrintCanvas::PrintCanvas(const Druck_Einstellungen& settings, QWidget* parent)
    : settings_(settings), parent_(parent)
{
    install_font_substitutes();
    font_ = QFont(kDefaultFamily);
    font_.setPointSizeF(8);
}

PrintCanvas::~PrintCanvas()
{
    if (open_)
        abort_doc();
    busy_.reset();
}

double PrintCanvas::mm_to_px(double mm) const
{
    return mm * printer_->resolution() / 25.4;
}

double PrintCanvas::px_to_mm(double px) const
{
    return px * 25.4 / printer_->resolution();
}

bool PrintCanvas::begin()
{
    if (open_ || failed_)
        return false;
    busy_.emplace();

    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!prepare_printer(*printer_, settings_.Drucker_Name, settings_.Ausrichtung)) {
        fail();
        return false;
    }
    printer_->setColorMode(settings_.Einfarbig ? QPrinter::GrayScale : QPrinter::Color);
    if (settings_.Drucker_Name.isEmpty()) {
        // Written beside the target and renamed into place by end_doc().
        pdf_target_ = settings_.Pdf_Datei;
        const QFileInfo target(pdf_target_);
        if (pdf_target_.isEmpty() || !target.dir().exists()) {
            fail();
            return false;
        }
        temp_pdf_ = std::make_unique<QTemporaryFile>(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
        if (!temp_pdf_->open()) {
            fail(QStringLiteral("%1: die Zwischendatei lässt sich nicht anlegen (%2)").arg(pdf_target_, temp_pdf_->errorString()));
            return false;
        }
        temp_pdf_->close();
        printer_->setOutputFileName(temp_pdf_->fileName());
    }
    page_width_ = settings_.Breite > 0 ? settings_.Breite : printable_width_mm(*printer_);
    page_height_ = settings_.Hoehe > 0 ? settings_.Hoehe : printable_height_mm(*printer_);

    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        fail();
        return false;
    }
    open_ = true;
    page_ = 1;
    x_ = y_ = 0;
    apply_font();
    return true;
}

QSizeF PrintCanvas::printer_area_mm() const
{
    if (!printer_)
        return {};
    return QSizeF(printer_->pageLayout().paintRectPoints().size()) * 25.4 / 72;
}

bool PrintCanvas::ok() const
{
    return open_ && !failed_;
}

bool PrintCanvas::is_monochrome() const
{
    if (printer_)
        return printer_->colorMode() == QPrinter::GrayScale;
    return settings_.Einfarbig;
}

void PrintCanvas::set_font(const QString& family, double points, bool bold)
{
    font_.setFamily(family);
    font_.setPointSizeF(points);
    font_.setBold(bold);
    apply_font();
}

void PrintCanvas::set_font(double points, bool bold)
{
    font_.setPointSizeF(points);
    font_.setBold(bold);
    apply_font();
}

void PrintCanvas::set_font_family(const QString& family)
{
    font_.setFamily(family);
    apply_font();
}

void PrintCanvas::set_font_size(double points)
{
    font_.setPointSizeF(points);
    apply_font();
}

void PrintCanvas::set_bold(bool bold)
{
    font_.setBold(bold);
    apply_font();
}

void PrintCanvas::set_italic(bool italic)
{
    font_.setItalic(italic);
    apply_font();
}

void PrintCanvas::set_underline(bool underline)
{
    font_.setUnderline(underline);
    apply_font();
}

void PrintCanvas::set_text_color(const QColor& c)
{
    text_colour_ = c;
}

void PrintCanvas::apply_font()
{
    if (ok())
        painter_->setFont(font_);
}

int PrintCanvas::y_mm() const
{
    return int(std::nearbyint(y_));
}

double PrintCanvas::text_width(const QString& text) const
{
    if (!printer_)
        return 0;
    return px_to_mm(QFontMetricsF(font_, printer_.get()).horizontalAdvance(text));
}

double PrintCanvas::text_height() const
{
    if (!printer_)
        return 0;
    return px_to_mm(QFontMetricsF(font_, printer_.get()).height());
}

void PrintCanvas::print_piece(const QString& text)
{
    if (!ok())
        return;
    if (!text.isEmpty()) {
        continue_on_new_page_if_full();
        if (!ok())
            return;
    }
    // The line grows to the tallest font printed on it.
    if (y_ != line_y_) {
        line_y_ = y_;
        line_height_ = 0;
    }
    line_height_ = qMax(line_height_, text_height());
    if (!text.isEmpty()) {
        const QFontMetricsF fm(font_, printer_.get());
        painter_->setPen(text_colour_);
        painter_->drawText(QPointF(mm_to_px(settings_.Rand_links + x_), mm_to_px(settings_.Rand_oben + y_) + fm.ascent()),
                           text);
        x_ += px_to_mm(fm.horizontalAdvance(text));
        page_bottom_ = qMax(page_bottom_, y_ + text_height());
    }
}

void PrintCanvas::continue_on_new_page_if_full()
{
    if (in_header_)
        return;
    // The rest of a line that went on to a new page follows it there, until text is printed
    // on another line.
    if (page_ == carried_page_) {
        if (y_ == carried_from_)
            y_ = carried_to_;
        else if (y_ != carried_to_)
            carried_page_ = 0;
    }
    // A line that would pass the bottom margin starts a new page, unless the page holds
    // nothing but its header (a line taller than the page would never fit).
    if (y_ + text_height() <= height_from_origin() + 1e-6 || y_ <= body_top_)
        return;
    const double from = y_, x = x_;
    const QFont font = font_;
    const QColor colour = text_colour_;
    if (!new_page())
        return;
    // The line goes on below the header, in its own font.
    font_ = font;
    text_colour_ = colour;
    apply_font();
    carried_page_ = page_;
    carried_from_ = from;
    carried_to_ = body_top_;
    x_ = x;
    y_ = body_top_;
}

void PrintCanvas::print(const QString& text)
{
    if (!ok())
        return;
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(breaks);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            end_line();
        print_piece(lines[i]);
    }
}

void PrintCanvas::end_line()
{
    double h = text_height();
    if (y_ == line_y_)
        h = qMax(h, line_height_);
    x_ = 0;
    y_ += h;
}

void PrintCanvas::print_line(const QString& text)
{
    if (!ok())
        return;
    print(text);
    end_line();
}

void PrintCanvas::text_at(double x, double y, const QString& text)
{
    move_to(x, y);
    print(text);
}

void PrintCanvas::line(double x1, double y1, double x2, double y2, const QColor& colour)
{
    if (!ok())
        return;
    const double l = settings_.Rand_links, t = settings_.Rand_oben;
    QPen pen(colour);
    pen.setWidthF(mm_to_px(0.2));
    painter_->setPen(pen);
    painter_->drawLine(QPointF(mm_to_px(l + x1), mm_to_px(t + y1)), QPointF(mm_to_px(l + x2), mm_to_px(t + y2)));
    x_ = x2;
    y_ = y2;
}

void PrintCanvas::rectangle(double x, double y, double w, double h, const QColor& colour, bool filled)
{
    if (!ok())
        return;
    const QRectF r(mm_to_px(settings_.Rand_links + x), mm_to_px(settings_.Rand_oben + y), mm_to_px(w), mm_to_px(h));
    if (filled)
        painter_->fillRect(r, colour);
    else {
        QPen pen(colour);
        pen.setWidthF(mm_to_px(0.2));
        painter_->setPen(pen);
        painter_->setBrush(Qt::NoBrush);
        painter_->drawRect(r);
    }
}

void PrintCanvas::picture(const QImage& image, double x, double y, double w, double h)
{
    if (!ok() || image.isNull())
        return;
    const QRectF r(mm_to_px(settings_.Rand_links + x), mm_to_px(settings_.Rand_oben + y), mm_to_px(w), mm_to_px(h));
    painter_->drawImage(r, image);
}

double PrintCanvas::page_limit() const
{
    return height_from_origin() - reserve_;
}

bool PrintCanvas::page_break_due(double y) const
{
    return y >= page_limit();
}

bool PrintCanvas::new_page()
{
    if (!ok())
        return false;
    if (!printer_->newPage() || printer_->printerState() == QPrinter::Error || !painter_->isActive()) {
        fail();
        return false;
    }
    ++page_;
    x_ = y_ = 0;
    line_y_ = -1;
    page_bottom_ = 0;
    apply_font();
    if (header_ && !in_header_) {
        in_header_ = true;
        header_(*this);
        in_header_ = false;
    }
    // Below what the header printed.
    body_top_ = page_bottom_;
    return ok();
}

bool PrintCanvas::break_page_if_due(double y)
{
    if (!ok() || !page_break_due(y))
        return false;
    return new_page();
}

bool PrintCanvas::end_doc()
{
    if (!ok()) {
        busy_.reset();
        return false;
    }
    if (printer_->printerState() == QPrinter::Error || !painter_->end() || printer_->printerState() == QPrinter::Error) {
        fail();
        return false;
    }
    open_ = false;
    if (temp_pdf_) {
        // The finished document replaces the file through the one atomic writer: an older
        // file of that name is kept whole when this fails.
        QFile done(temp_pdf_->fileName());
        const WriteResult r = done.open(QIODevice::ReadOnly)
                                  ? write_file_atomic(pdf_target_, done.readAll())
                                  : WriteResult::failure(QStringLiteral("%1: die Zwischendatei ist nicht lesbar (%2)").arg(done.fileName(), done.errorString()));
        temp_pdf_.reset(); // removes the temporary file
        if (!r) {
            failed_ = true;
            busy_.reset();
            show_printer_problem(parent_, r.error());
            return false;
        }
    }
    busy_.reset();
    return true;
}

void PrintCanvas::abort_doc()
{
    if (painter_ && painter_->isActive()) {
        printer_->abort();
        painter_->end();
    }
    open_ = false;
    temp_pdf_.reset();
    busy_.reset();
}

void PrintCanvas::fail(const QString& reason)
{
    if (failed_)
        return;
    failed_ = true;
    abort_doc();
    show_printer_problem(parent_, reason);
}

} // namespace kvl
