#pragma once
#include <QByteArray>
#include <QRectF>
#include <QString>
#include <array>

#include "common/vb_number.h"

namespace kvl {

// Geometry as the page and element dialogs take it: at most 4 digits of pixels. The readers
// hold every stored size and position to it: what is not finite reads 0, a size lies in
// 0..the limit, a position within the limit either way (the editor leaves an element wider
// than its page a negative left).
constexpr int kMaxGeometryPixels = 9999;
constexpr float kMaxGeometryTwips = float(kMaxGeometryPixels * kTwipsPerPixel);
float held_size(float value, float limit = kMaxGeometryTwips);
float held_position(float value, float limit = kMaxGeometryTwips);

// The four record types of a panel project. Texts are held trimmed (blanks and NUL
// padding removed); the writer pads and cuts them. Every record keeps the bytes it was
// read from: bytes no field covers (reserves) are written back unchanged, and a record
// made from scratch holds zeros there. Geometry is in twips, colours are &H00BBGGRR; read
// geometry is held to what the dialogs take (held_size, held_position).

// RVP_PROJECT.RVP, record 1.
struct PROJEKT_Typ {
    static constexpr int kSize = 757;
    static constexpr int kNameWidth = 60;
    static constexpr int kStudioRefWidth = 500;
    static constexpr int kCommandWidth = 100;

    QString Name;                                                   // 60
    qint16 DevNr = 0;                                               //
    QString Tag;                                                    // 4, "RVP_" (as stored, compared exactly)
    QString StudioRef;                                              // 500, path of the reference studio project; "" = none
    QString ServerIP;                                               // 15
    qint16 ServerPort = 0;                                          //
    qint16 DefaultStyle = 0;                                        // -1 touch panel, 0 windows
    float PageWidth = 0, PageHeight = 0, PageLeft = 0, PageTop = 0; // pixels
    qint16 MouseVisible = 0;                                        // -1 visible, 0 hidden
    qint32 StartPage = 0;
    QString StartCommand; // 100
    QString ResetAll;     // 2, "JA" or blank
    QString SmartDate;    // 19, "yyyy-mm-dd/hh:mm" or ""
    QString PanelIP;      // 15
    QByteArray bytes;     // the record as read (reserve at 743)

    bool valid() const { return Tag == QLatin1String("RVP_"); }
    // The reserve at the end becomes blanks (a new project).
    void blank_reserve();
    static PROJEKT_Typ read(const QByteArray& record);
    QByteArray write() const;
};

// One element slot of a page.
struct Element_Slot_Typ {
    QString Kind; // "BU", "LE" or "" (free)
    qint32 ID = 0;
    bool used() const { return ID > 0 && (Kind == QLatin1String("BU") || Kind == QLatin1String("LE")); }
    bool operator==(const Element_Slot_Typ&) const = default;
};

// RVP_PAGE.DAT, record n = page n.
struct SEITE_Typ {
    static constexpr int kSize = 1680;
    static constexpr int kSlots = 256;
    static constexpr int kMaxElements = 255;
    static constexpr int kNameWidth = 60;

    qint16 ID = 0;
    QString Name;                                   // 60
    QString Kind;                                   // 2, "PA" standard page, "PP" popup
    float Top = 0, Left = 0, Height = 0, Width = 0; // twips
    float BackColor = 0;
    qint16 Bound = 0;     // popups: 1 bound to the standard page
    qint16 PopupTime = 0; // tenths of a second, 0 = stays open
    std::array<Element_Slot_Typ, kSlots> Slots{};
    qint16 Display = 0; // -1 window with border and caption, 0 borderless
    QString NoPicture;  // 2, "NO" = no background picture
    qint16 Deleted = 0;
    QByteArray bytes;

    // "PA12" / "PP3".
    QString key() const;
    // First free slot (ID 0); -1 when every slot is taken.
    int free_slot() const;
    int element_count() const;

    static SEITE_Typ read(const QByteArray& record);
    QByteArray write() const;
    // A new page: standard pages from the project's default geometry (pixels), popups
    // from the dialog's size (pixels) at 0, 0.
    static SEITE_Typ created(qint16 id, const QString& kind, const QString& name, float top_twips,
                             float left_twips, float height_twips, float width_twips, float back_color);
};

// RVP_BUTTON.DAT, record n = button n.
struct TASTE_Typ {
    static constexpr int kSize = 646;
    static constexpr int kNameWidth = 60;
    static constexpr int kCommandWidth = 100;

    qint16 ID = 0;
    QString Name; // 60
    qint32 PageID = 0;
    float Top = 0, Left = 0, Height = 0, Width = 0; // twips
    qint16 ZOrder = 0;                              // 0 in front, 1 behind
    qint16 Mode = 0;                                // 0 inactive, 1 momentary, 2 latching
    qint16 State = 0;                               // 0 off, 1 on
    QString Interlock;                              // 100, "12;15;" or "0"
    std::array<QString, 2> Command;                 // 100 each: off state, on state
    qint16 Deleted = 0;
    QByteArray bytes;

    static TASTE_Typ read(const QByteArray& record);
    QByteArray write() const;
    // A new button at the click point (twips).
    static TASTE_Typ created(qint16 id, qint32 page_id, const QString& name, float top_twips, float left_twips);
};

// RVP_LEVEL.DAT, record n = slider n.
struct REGLER_Typ {
    static constexpr int kSize = 2837;
    static constexpr int kNameWidth = 50;
    static constexpr int kCommandWidth = 100;
    static constexpr int kValues = 26; // 0..25

    qint16 ID = 0;
    QString Name;                                   // 50
    qint16 PageID = 0;                              // 16 bits here
    float Top = 0, Left = 0, Height = 0, Width = 0; // twips, track
    qint16 ZOrder = 0;
    QString Orientation; // 1, "H" or "V"
    qint16 Active = 0;
    qint16 Value = 0; // 0..25
    std::array<QString, kValues> Commands;
    qint16 JumpLock = 0;
    qint16 Deleted = 0;
    QByteArray bytes;

    bool horizontal() const { return Orientation == QLatin1String("H"); }
    bool vertical() const { return Orientation == QLatin1String("V"); }
    static REGLER_Typ read(const QByteArray& record);
    QByteArray write() const;
    // A new slider ("H" or "V") at the click point (twips).
    static REGLER_Typ created(qint16 id, qint16 page_id, const QString& orientation, const QString& name,
                              float top_twips, float left_twips);
};

// Picture files of a project folder.
QString page_picture(qint32 id);              // P_<id>.BMP
QString button_picture(qint32 id, int state); // B_0_<id>.BMP, B_1_<id>.BMP
QString track_picture(qint32 id);             // L_0_<id>.BMP
QString knob_picture(qint32 id);              // L_1_<id>.BMP

// Knob of a slider: the track's size except along the axis, where it is the track's
// length / 6.1; at value 0 left (horizontal) or at the bottom (vertical), at 25 right or at the top.
QRectF knob_geometry(const QRectF& track, bool vertical, int value);

// Page key of a page node or window: "PA" or "PP" and the ID; the ID of a key (from its third character).
QString page_key(const QString& kind, qint32 id);
qint32 page_id_of_key(const QString& key);

} // namespace kvl
