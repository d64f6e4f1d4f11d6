#pragma once
#include <QList>
#include <QPoint>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

namespace kvl {

// The picture search: file list, thumbnails, name search, details and preview.

// What the search returns when the user cancelled.
inline const QString kPictureCancelled = QStringLiteral("_Abbrechen");
// The file patterns of the picture list, matched without regard to case.
inline const QString kPicturePatterns = QStringLiteral("*.ico;*.bmp;*.jpg;*.gif;*.jpeg;*.wmf");

constexpr int kThumbnails = 25; // five rows of five
constexpr int kThumbnailRows = 5;

// The picture files of a folder in list order (names, sorted without regard to case).
QStringList picture_files(const QString& folder);


// One thumbnail of a fill: the list index of its file and the file's full path.
struct Thumbnail {
    int index = 0; // list index (its number in the list is index + 1)
    QString name;
    QString path;
};
// Create_Picture_Lib: the thumbnails from list index `first`, at most 25.
QList<Thumbnail> thumbnails_from(const QString& folder, const QStringList& names, int first);

// Place of thumbnail i (1..25) in twips: row (i - 1) / 5, column (i - 1) mod 5.
QPoint thumbnail_position(int i);

// The name search. From `start` to the last file, the first whose trimmed upper-case name
// contains the trimmed upper-case text. Found: that index, and the next search starts after
// it. Not found: no index, and the next search starts at the first file again.
struct PictureSearchStep {
    std::optional<int> found;
    int next_start = 0; // Start_Idx afterwards
};
PictureSearchStep search_pictures(const QStringList& names, const QString& text, int start);

// The details of a picked picture: the name before its first "." (empty without one), the
// format by the name's last three characters ("Bitmap", "JPEG-File", "Compuserve GIF",
// "Icon-File", "Windows Metafile"; nullopt leaves the label as it was).
QString picture_display_name(const QString& label);
std::optional<QString> picture_format(const QString& name);

// The preview of a picked picture, in twips: 1830 x 1605 with the picture's proportions,
// the width narrowed for a picture higher than wide, else the height lowered.
QSizeF preview_size(int width_px, int height_px);

} // namespace kvl
