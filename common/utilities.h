#pragma once
#include <QSize>
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kvl {

// Files and folders. Paths take "/" and "\" alike as separators.
int Datei_existiert(const QString& path);  // 1 when a normal file matches (wildcards allowed, case ignored)
bool Verzeichnis_existiert(QString& path); // trims the caller's text and appends a separator
                                           // (a backslash when the text uses only those) when missing
QString Dateiname_aus_Pfad(const QString& path);
QString Pfad_aus_Dateipfad(const QString& path);
QString Get_WindowsDirectory(); // stand-ins: the user's home and /usr/bin
QString Get_SystemDirectory();
// Makes a folder with every missing level. "" when it stands afterwards, else the level that
// could not be made and why ("<level>: kann nicht angelegt werden (<system text>)").
QString make_destination_folder(const QString& folder);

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

// The files of one folder looked up without regard to case, as find_file_nocase finds them, for
// one operation: the folder is listed once, at the first lookup that the exact name does not
// answer, however many names are looked up; from then on the listing answers. A writer that
// adds or removes a file in the folder while the index lives tells it, so the file is found
// (or not) afterwards; changes by others show after reread().
class FolderIndex {
public:
    explicit FolderIndex(QString folder = {});
    const QString& folder() const { return folder_; }
    // The path of the file of that name; "" when none.
    QString find(const QString& name) const;
    bool contains(const QString& name) const { return !find(name).isEmpty(); }
    // The path a writer uses for that name: the existing file in any case, else the name itself.
    QString path_for(const QString& name) const;
    // The program wrote or removed the file of that name (as on disk) in the folder.
    void note_written(const QString& name);
    void note_removed(const QString& name);
    // Drops the listing: the next lookup that needs one lists the folder again.
    void reread();

private:
    struct Entry {
        quint64 key; // hash of the case-folded name
        qsizetype at; // the name's place in raw_
        bool hidden;  // found by its exact name only, as find_file_nocase finds it
    };
    void list() const;
    QString name_at(qsizetype at) const;
    // The listed file of that name: the exact name, else the first in sort order of those that
    // fold alike (found among the entries of equal key); null when none.
    QString match(const QString& name) const;
    void insert(quint64 key, const QByteArray& name) const;
    QString folder_;
    mutable bool listed_ = false;
    mutable std::vector<Entry> entries_; // sorted by key
    mutable QByteArray raw_;             // the names on disk, each ended by a NUL
};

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
// Width and height from the first 54 bytes of a BMP as stored (0 x 0 when not a BMP header).
QSize BMP_Groesse(const QByteArray& head);
int GIF_Breite_lesen(const QString& path);
int GIF_Hoehe_lesen(const QString& path);
int ICO_Breite_lesen(const QString& path);
int ICO_Hoehe_lesen(const QString& path);

} // namespace kvl
