#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

namespace kvl {

// The picture pipeline of the button construction kit. Every function works on pictures kept
// in memory; nothing here loads a file.

// Draws the source rectangle (sx, sy, sw x sh) of `src` stretched to w x h at (x, y) of `dest`,
// nearest pixel (every target pixel has the colour of one source pixel, no blending). Mode 1
// leaves out the pixels whose colour is `key` (0x00BBGGRR); mode 0 copies all. Pixels outside
// the target rectangle, and outside `dest`, are untouched.
void Bild_transparent_einfuegen(int mode, QImage& dest, int x, int y, int w, int h, const QImage& src, int sx, int sy,
                                int sw, int sh, quint32 key);

// A colour value 0x00BBGGRR as a colour, and a colour as that value.
QColor colour_of_value(quint32 value);
quint32 value_of_colour(const QColor& c);

// "R:<red> G:<green> B:<blue>" of a colour value 0x00BBGGRR, each part held to 0..255.
QString TransColor_to_RGBLabel(qint64 colour);
// "<w> x <h> Pixel".
QString pixel_size_text(int w, int h);
// "H:<h> / V:<v> Pixel".
QString position_text(int h, int v);

// The lines a text prints: carriage returns skipped, a line feed ends a line, the text after the
// last line feed is the last line (none when it is empty).
QStringList text_lines(const QString& text);

// A scroll bar's value in its range.
struct KitScroll {
    int value = 0;
    int max = 0;
    // Sets the value held to 0..max; true when it changed.
    bool set(int v);
    // A new maximum; the value follows when it is above it.
    void set_max(int m);
};

// One line printed by Tastentext_zeichnen: its text and the top-left corner of its cell.
struct PrintedLine {
    QString text;
    QPoint at;
    bool operator==(const PrintedLine&) const = default;
};

// The kit's pictures, scroll values and flags, and the work of its steps. The window shows
// these and forwards the user's actions.
class ButtonKit {
public:
    ButtonKit();

    // --- pictures ---
    QImage Orig_Button_Base; // the base as loaded
    QImage ScaleBase_Pic;    // the base scaled (page 1)
    QImage Picture1;         // the taken base
    QImage pictSource;       // the key picture as loaded (page 2)
    QImage pictDest;         // the taken base with the key picture (page 3)
    QImage Picture2;         // the page 3 picture with the text (page 4)
    QImage Picture3;         // copy for saving
    QImage Temp_Pic;         // the temporary result

    // --- scroll bars ---
    KitScroll HScroll1, VScroll1; // key picture x, y
    KitScroll HScroll2, VScroll2; // key picture width, height
    KitScroll HScroll3, VScroll3; // text x, y
    KitScroll HScroll4, VScroll4; // base width, height

    // --- flags and values ---
    int Kit_Schritt = 0; // visible page 0..3
    int Basis_geaendert = 0;
    quint32 Transparenzfarbe = 0;
    bool Transparent_Mode = true; // "Transparents" on page 2
    QString Button_Text;
    QFont text_font;
    QColor text_colour = Qt::black;
    QColor text_back_colour = Qt::white;
    bool text_transparent = true; // "Transparents" on page 4

    // The background colour of an empty key picture: the value "Bild löschen" takes.
    static constexpr quint32 kKeyBackground = 0x00E0E0E0;
    static constexpr int kMaxBase = 400;
    // The most a base picture is decoded at (four bytes a pixel): the kit scales it to at most
    // kMaxBase x kMaxBase anyway.
    static constexpr qint64 kBaseDecodeBytes = 16 * 1024 * 1024;

    // --- page 1 ---
    // A new base (from a file, the clipboard or the temporary result): the size starts at the
    // picture's, at most 400 in each direction; the base is scaled again; Basis_geaendert = 1.
    void set_base(const QImage& picture);
    // "Orig.-Größe" is offered for a base of at most 400 x 400.
    bool original_size_allowed() const;
    // "Orig.-Größe": the base size becomes the picture's.
    void base_original_size();
    // A change of HScroll4 or VScroll4: base scaling.
    void set_base_width(int w);
    void set_base_height(int h);
    void scale_base();
    void Basis_uebernehmen();

    // --- page 2 ---
    void set_key_picture(const QImage& picture);
    // "Bild löschen".
    void clear_key_picture();
    // A press in the key picture: its colour becomes the transparent colour; page 3 redrawn.
    void pick_transparent(QPoint at);
    // "Transparents" of page 2 clicked.
    void set_transparent_mode(bool on);
    void Schluesselbild_einfuegen();

    // --- page 3 ---
    void set_key_x(int v);
    void set_key_y(int v);
    void set_key_width(int v);
    void set_key_height(int v);
    // Picture1 afresh, then the key picture.
    void redraw_page3();

    // --- page 4 ---
    void set_text(const QString& text);
    void set_text_x(int v);
    void set_text_y(int v);
    void Tastentext_zeichnen();
    const QList<PrintedLine>& printed_lines() const { return printed_; }
    // "Ergebnis temporär speichern": the result becomes the temporary result.
    void temp_store();

    // --- steps; `key_file_selected`: a file is selected in the key picture's file list ---
    // The work of leaving page `page` (0..2).
    void leave_page(int page, bool key_file_selected);
    void next(bool key_file_selected);
    void previous();
    void to_start();
    void to_end(bool key_file_selected);

    // Counts base scalings, so that tests see that scroll steps do not reload anything.
    int base_scalings() const { return scalings_; }

private:
    QList<PrintedLine> printed_;
    int scalings_ = 0;
};

} // namespace kvl
