#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

#include "designer/core/panel_files.h"

namespace kvl {

// One page of the dialogs' lists: its trimmed name and record number.
struct PageEntry {
    QString name;
    qint32 id = 0;
    bool operator==(const PageEntry&) const = default;
};
// Every page record of `kind` ("PA" or "PP") that is not deleted, in file order.
QList<PageEntry> page_entries(PanelFiles& files, const QString& kind);

// What the page dialog shows of a page record. Sizes are whole pixels (twips / twips per
// pixel, truncated).
struct PageFields {
    QString name;
    bool windows_style = false; // "Windows" (Display -1) for a standard page
    QString width, height, left, top;
    QColor colour;
    bool bound = true; // popups: "Gebunden"
    QString popup_time;
};
PageFields page_fields(const SEITE_Typ& page, int tpp_x, int tpp_y);
// Ok: the fields into the record (numbers through their numeric value, an empty size 0).
// The bound flag and popup time only for a popup; every popup is stored "Touchpanel". With
// `shown` (what the fields held after loading), a field the user left as it was keeps the
// record's value: a value the field cannot show is never rewritten by an untouched field.
void take_page_fields(SEITE_Typ& page, const PageFields& fields, bool popup, int tpp_x, int tpp_y,
                      const std::optional<PageFields>& shown = std::nullopt);

// What ok does with the page picture, by the first case that applies: a clipboard picture
// or a chosen existing file is taken from the preview; a deleted picture is removed; else
// the picture stays.
enum class PagePicture { FromPreview,
                         Delete,
                         Keep };
PagePicture page_picture_action(bool from_clipboard, const QString& bild_pfad, bool file_exists);

// The page picture P_<id>.BMP of a project folder (an existing file of that name in any case).
QString page_picture_path(const QString& folder, qint32 id);
// Writes a picture as a Windows bitmap through the atomic writer.
WriteResult write_bitmap(const QString& path, const QImage& image);
// Removes a file; a file that is not there counts as removed.
WriteResult remove_picture(const QString& path);

} // namespace kvl
