#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "common/settings_records.h"
#include "common/ui/editor_support.h"

class QPrinter;
class QPainter;
class QTemporaryFile;
class QWidget;

namespace kvl {

// Sets up a printer for the named printer (empty name: a PDF file) in the given
// orientation (1 portrait, 2 landscape), with the printer's own minimum margins
// (none for PDF). False when the printer refuses the name.
bool prepare_printer(QPrinter& printer, const QString& printer_name, qint16 orientation);
// Printable width and height of a prepared printer, truncated to whole millimetres.
int printable_width_mm(const QPrinter& printer);
int printable_height_mm(const QPrinter& printer);

// One print job laid out in millimetres.
//
// The origin (0, 0) lies at the top and left margins of the print settings; x grows
// to the right, y downwards. Fonts are given in points and keep their size whatever
// the printer's resolution. Like a line printer the canvas keeps a current position:
// print() writes at it and moves it to the end of the text, print_line() also ends
// the line (x back to 0, y one line height down in the current font). A line of text
// that would pass the bottom margin goes on to a new page (header first, then the line
// below it, at the same x); the rest of that line, printed at the same y, follows it.
//
// Printer failures are handled here: the first failure shows message 928, cancels
// the job (a PDF is drawn into a temporary file and only a successful end_doc() puts
// it in place through write_file_atomic, so no half-finished document is left and an
// older file stays whole), restores the mouse pointer, and turns every later call
// into a no-op; ok() then reports false.
//
// Typical use:
//   PrintCanvas c(settings, parent);
//   if (!c.begin()) return;
//   c.set_page_header([&](PrintCanvas& p) { p.set_font(12, true); p.print(title); });
//   ...
//   if (c.break_page_if_due(y)) y = 15;
//   c.text_at(0, y, "1");
//   ...
//   c.end_doc();
class PrintCanvas {
public:
    // The default font of every print-out.
    static const QString kDefaultFamily; // "MS Sans Serif"
    static constexpr double kDefaultReserve = 16.0;

    explicit PrintCanvas(const Druck_Einstellungen& settings, QWidget* parent = nullptr);
    ~PrintCanvas(); // an unfinished job is aborted
    PrintCanvas(const PrintCanvas&) = delete;
    PrintCanvas& operator=(const PrintCanvas&) = delete;

    // Opens the printer (or the PDF file) on page 1 and shows the hourglass. False
    // when the printer cannot start (message 928 shown).
    bool begin();
    // True while the job is open and nothing failed.
    bool ok() const;
    bool failed() const { return failed_; }

    // Geometry of the settings, in millimetres; the page height is the printable
    // height (Druck_Einstellungen::Hoehe, or the printer's when that is 0).
    double page_width() const { return page_width_; }
    double page_height() const { return page_height_; }
    double top_margin() const { return settings_.Rand_oben; }
    double left_margin() const { return settings_.Rand_links; }
    // What of the printable width and height lies right of and below the origin (the margins
    // shift the origin into the printable area).
    double width_from_origin() const { return page_width_ - settings_.Rand_links; }
    double height_from_origin() const { return page_height_ - settings_.Rand_oben; }
    // The printable area as the printer has it (the page a PDF file gets, in whole points), not
    // cut to whole millimetres; empty before begin().
    QSizeF printer_area_mm() const;
    // The printer works in monochrome (print-outs leave their logos out then).
    bool is_monochrome() const;
    // Current page, from 1.
    int page() const { return page_; }

    // Fonts.
    void set_font(const QString& family, double points, bool bold = false);
    void set_font(double points, bool bold = false); // keeps the family
    void set_font_family(const QString& family);
    void set_font_size(double points);
    void set_bold(bool bold);
    void set_italic(bool italic);
    void set_underline(bool underline);
    void set_text_color(const QColor& c);
    const QFont& font() const { return font_; }

    // The current position.
    double x() const { return x_; }
    double y() const { return y_; }
    // y taken to the nearest whole millimetre (halves to the even neighbour).
    int y_mm() const;
    void set_x(double x) { x_ = x; }
    void set_y(double y) { y_ = y; }
    void move_to(double x, double y)
    {
        x_ = x;
        y_ = y;
    }

    // Text with its top at the current position; stays on the line (x moves to its end).
    // Line breaks in the text end lines as print_line() does.
    void print(const QString& text);
    // The same, then the line ends: x = 0, y one line height further (the height of
    // the tallest font printed on this line, at least that of the current font).
    void print_line(const QString& text = QString());
    // move_to(x, y) and print(text).
    void text_at(double x, double y, const QString& text);
    // Text measures in the current font, millimetres.
    double text_width(const QString& text) const;
    double text_height() const;

    // A line from (x1, y1) to (x2, y2).
    void line(double x1, double y1, double x2, double y2, const QColor& colour = Qt::black);
    // A filled or outlined rectangle.
    void rectangle(double x, double y, double w, double h, const QColor& colour = Qt::black, bool filled = false);
    // A picture scaled into the box (x, y, w, h); null pictures draw nothing.
    void picture(const QImage& image, double x, double y, double w, double h);

    // Page breaks: a new page is due when y has reached the printable height minus
    // the top margin minus the reserve.
    void set_reserve(double mm) { reserve_ = mm; }
    double reserve() const { return reserve_; }
    double page_limit() const;
    bool page_break_due(double y) const;
    // Runs on every page started by new_page(), at position (0, 0) of the new page.
    void set_page_header(std::function<void(PrintCanvas&)> header) { header_ = std::move(header); }
    // Starts the next page (position (0, 0)) and runs the page header.
    bool new_page();
    // new_page() when page_break_due(y); true when a page was started.
    bool break_page_if_due(double y);

    // Ends the document: the printer gets the job, a PDF file is put in place.
    // False when the job had failed or fails now (message 928 shown once).
    bool end_doc();
    // Cancels the job; nothing is printed and no file is left. No message.
    void abort_doc();

    // Device coordinates (for tests and special drawing).
    QPrinter* printer() const { return printer_.get(); }

private:
    double mm_to_px(double mm) const;
    double px_to_mm(double px) const;
    void fail(const QString& reason = {});
    void apply_font();
    void print_piece(const QString& text);
    void continue_on_new_page_if_full();
    void end_line();

    Druck_Einstellungen settings_;
    QWidget* parent_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QTemporaryFile> temp_pdf_;
    QString pdf_target_;
    QFont font_;
    QColor text_colour_ = Qt::black;
    double page_width_ = 0;
    double page_height_ = 0;
    double x_ = 0;
    double y_ = 0;
    double reserve_ = kDefaultReserve;
    double line_y_ = -1;     // y of the pieces printed on the current line
    double line_height_ = 0; // tallest of them
    int page_ = 0;
    double page_bottom_ = 0; // lowest text bottom printed on this page
    double body_top_ = 0;    // where the page's own lines start, below its header
    int carried_page_ = 0;   // a line moved from carried_from_ to carried_to_ on this page
    double carried_from_ = 0;
    double carried_to_ = 0;
    bool open_ = false;
    bool failed_ = false;
    std::optional<BusyCursor> busy_; // from begin() to the end of the job
    bool in_header_ = false;
    std::function<void(PrintCanvas&)> header_;
};

// The one printer-failure message (928, title 927, critical icon); a reason, when known,
// follows on a line of its own.
void show_printer_problem(QWidget* parent, const QString& reason = {});

} // namespace kvl
