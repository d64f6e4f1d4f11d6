#pragma once
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

namespace kvl {

// Files and folders. Paths take "/" and "\" alike as separators.
int Datei_existiert(const QString& path);  // 1 when a normal file matches (wildcards allowed, case ignored)
bool Verzeichnis_existiert(QString& path); // trims the caller's text and appends a separator
                                           // (a backslash when the text uses only those) when missing
QString Dateiname_aus_Pfad(const QString& path);
QString Pfad_aus_Dateipfad(const QString& path);
QString Get_WindowsDirectory(); // stand-ins: the user's home and /usr/bin
QString Get_SystemDirectory();

// The file of that name in folder, matched without regard to case; "" when none.
// Writers create "5_1.out", readers may ask for "5_1.OUT".
QString find_file_nocase(const QString& folder, const QString& name);
// True when a file or folder of the path's name exists in its folder, matched without regard to case.
bool entry_exists_nocase(const QString& path);
// Names (not paths) of the files in folder that match a wildcard pattern ("5_*", "?_1.*";
// "*.*" matches every name), without regard to case; sorted by name. Folders are not listed.
QStringList list_files_nocase(const QString& folder, const QString& pattern);
// The files of folder from one listing, keyed by their case-folded names: many lookups
// without regard to case cost one listing.
QHash<QString, QString> files_by_folded_name(const QString& folder);

// Test seam: counts the folder listings the lookups above make on this thread while it lives.
class ScopedFolderListingCount {
public:
    ScopedFolderListingCount();
    ~ScopedFolderListingCount();
    ScopedFolderListingCount(const ScopedFolderListingCount&) = delete;
    ScopedFolderListingCount& operator=(const ScopedFolderListingCount&) = delete;
    int count() const { return count_; }
    // Called by each listing.
    static void note_listing();

private:
    int count_ = 0;
    ScopedFolderListingCount* previous_ = nullptr;
};

// Joins folder and name with exactly one separator.
QString path_join(const QString& folder, const QString& name);

// A path handed over on the command line. Linux splits it at blanks: the arguments are joined
// with single blanks, blanks are removed at both ends, and a text that begins with a double
// quote loses its first and last characters (a lone quote gives "").
QString command_line_path(const QStringList& arguments);

// Texts and hexadecimal.
QString Ascii_to_HexString(const QByteArray& bytes);
QString Ascii_to_HexString(const QString& text); // CP1252 codes
QByteArray HexString_to_Ascii(const QString& hex);
bool ist_HexZeichenkette(const QString& text);
QString Leerzeichen_entfernen(const QString& text);
QString Dateiname_bereinigen(const QString& text);
QString Farbe_to_HTML(double colour); // "RRGGBB" of &H00BBGGRR; higher bits ignored

// &H00BBGGRR colours as the stored files hold them.
QColor color_from_vb(quint32 bgr);
quint32 vb_from_color(const QColor& c);

// Picture sizes from the file headers; 0 when unreadable. GIF sizes are unsigned 16-bit.
qint32 BMP_Breite_lesen(const QString& path);
qint32 BMP_Hoehe_lesen(const QString& path);
int GIF_Breite_lesen(const QString& path);
int GIF_Hoehe_lesen(const QString& path);
int ICO_Breite_lesen(const QString& path);
int ICO_Hoehe_lesen(const QString& path);

} // namespace kvl
