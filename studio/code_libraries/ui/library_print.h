#pragma once
#include <QImage>
#include <QString>
#include <functional>

#include "common/settings_records.h"
#include "studio/code_libraries/library_table.h"

class QWidget;

namespace kvl {

// What the IR and RS print-outs differ in.
struct LibraryPrint {
    QString title;            // "Kavelo IRC" / "Kavelo RSC"
    int port = 0;             // below 1: no "(Port: n)" after the title
    QImage logo;              // Image3 at x 170, y 1; left out on a monochrome printer
    double logo_width_mm = 5; // IR 5 x 15 mm, RS 15 x 15 mm
    // Later pages: the page number in number formatting ("(Seite  2)") or plain ("(Seite 2)").
    bool later_pages_number_formatted = false;
    std::function<QString(const Port_Zeile&, int column)> cell; // the grid's texts
};

// The print-out of a library table: title, maker, model with the page, info text,
// the column headings, and one numbered line per occupied row (name, delay, hour
// meter); later pages repeat maker and model. False when the printer failed (message
// 928 shown).
bool print_library_table(const Druck_Einstellungen& settings, const LibraryTable& table, const LibraryPrint& spec,
                         QWidget* parent);

// The print-out's logo: the letters of its kind on a coloured band.
// `width_px` 40 gives the IR window's 5 x 15 band, 120 the RS window's square.
QImage library_print_logo(const QString& letters, int width_px);

} // namespace kvl
