#pragma once
#include <QDate>
#include <optional>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include "designer/export/export_project.h"

namespace kvl {

// Twips per millimetre of the print-out (1440 / 25.4).
constexpr double kTwipsPerMm = 56.69291339;

// PageRatio_berechnen: the preview's scale for a page of the given size (twips), the smaller
// of the two ratios; 0 when the page has no size (an empty preview, nothing divides by 0).
double page_ratio(double preview_width, double preview_height, double page_width, double page_height);

// Where the print-out puts the picture: x 0, y 20 mm from the origin.
constexpr double kPrintPictureTopMm = 20;

// Design_drucken: the printed size of the preview picture in millimetres. `printable` is the
// printer's printable area; the origin lies `margins` (left, top) into it and the picture at
// x 0, y 20 mm from the origin. Portrait (orientation 1) keeps the design size (twips / 56.69...)
// when Fix((printable width - 10) * 56.69...) holds the picture's width and is fitted to that
// width otherwise; landscape compares the picture's height with the printable height so and is
// then fitted to a width of the printable height less 10 mm. A picture that would reach past the
// printable area from its place is printed at the largest size that stays on it: on the printer's
// own area `printer_mm` where given (a page of whole points ends short of whole millimetres).
QSizeF printed_picture_mm(double preview_width_twips, double preview_height_twips, QSizeF printable_mm,
                          QPointF margins_mm, qint16 orientation, QSizeF printer_mm = {});

// The pages of the print management: standard pages for the list (item data = record number)
// and popups, and the largest standard page.
struct PrintPages {
    struct Entry {
        QString name;
        qint32 id = 0;
    };
    QList<Entry> standard;
    QList<Entry> popups; // sorted by name, as the list shows them
    float max_width = 0, max_height = 0;
};
PrintPages print_pages(const ExportProject& project);

// Popup_Reihenfolge: popups in the order they were first ticked; 0 = ticked off again.
class PopupOrder {
public:
    void clear() { order_.clear(); }
    // After a tick event: `ticked` holds the ticked popups in list order. The first one not yet in
    // the order is appended (one per event); entries no longer ticked become 0.
    void update(const QList<qint32>& ticked);
    const QList<qint32>& order() const { return order_; }
    // The order without the 0 entries (painting order: later ones lie on top).
    QList<qint32> painting() const;

private:
    QList<qint32> order_;
};

// AutoText_erstellen: the description, each line ended by CR LF.
struct AutoTextInput {
    QDate today;
    QString project_name;
    PROJEKT_Typ project;
    QString page_name;             // the chosen entry's name
    std::optional<SEITE_Typ> page; // none for the "-ohne-" entry
    QList<SEITE_Typ> popups;       // ticked popups, in list order
};
QString auto_text(const AutoTextInput& in);

} // namespace kvl
