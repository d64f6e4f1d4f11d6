/*
 * Checks the byte layout of project, page, button and slider records, and helpers for knob
 * geometry, picture names and page keys. Expected records are laid out by hand in Bytes. The
 * round-trip tests read them into a type, compare the fields and write them again, and the result
 * must match in every byte, reserves included. Records from created() are compared with hand-made
 * defaults in the same way. Numbers are little-endian, and text is CP1252 padded with blanks.
 */
#include "designer/core/panel_records.h"
#include "testing/test_support.h"

#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// Builds expected record bytes field by field at their offsets, independent of the codec.
class Bytes {
public:
    // The default fill is NUL, so a stretch that no call sets is expected to be zero in the
    // written record too.
    explicit Bytes(int size, char fill = '\0')
        : b_(size, fill) { }
    // Cuts the text to the field width and pads it with blanks. It takes bytes that are already
    // CP1252 because widths count bytes: "Küche" has 5 there but 6 in UTF-8. The caller keeps at +
    // width within the record.
    Bytes& text(int at, int width, const QByteArray& cp1252)
    {
        QByteArray t = cp1252.left(width);
        t.append(QByteArray(width - t.size(), ' '));
        std::memcpy(b_.data() + at, t.constData(), size_t(width));
        return *this;
    }
    Bytes& fill(int at, int width, char c)
    {
        std::memset(b_.data() + at, c, size_t(width));
        return *this;
    }
    Bytes& i16(int at, qint16 v)
    {
        // The target is passed as an untyped address, so odd offsets such as 581 need no
        // alignment.
        qToLittleEndian<qint16>(v, b_.data() + at);
        return *this;
    }
    Bytes& i32(int at, qint32 v)
    {
        qToLittleEndian<qint32>(v, b_.data() + at);
        return *this;
    }
    Bytes& f32(int at, float v)
    {
        quint32 u;
        // Copies the bits of the float into an integer of the same size, so that its byte order
        // can be set like that of the other numbers.
        std::memcpy(&u, &v, 4);
        qToLittleEndian<quint32>(u, b_.data() + at);
        return *this;
    }
    const QByteArray& bytes() const { return b_; }

private:
    QByteArray b_;
};

const QString kLongName = QString(61, QLatin1Char('N')); // one past the 60-character fields
// The literal is split because a hex escape takes in every hex digit that follows: in one piece,
// the "c" of "che" would become part of \xFC.
const QByteArray kUmlautName = QByteArrayLiteral("K\xFC"
                                                 "che"); // "Küche" in CP1252

} // namespace

// ---- project record ----

TEST(PanelRecords, ProjectRecordFieldsLieAtTheirOffsetsAndReservesSurvive)
{
    Bytes g(PROJEKT_Typ::kSize);
    // Fields follow each other without gaps: 62 + 4 = 66, 66 + 500 = 566, 566 + 15 = 581. The
    // numbers from 581 on therefore lie at odd offsets.
    g.text(0, 60, "Haus").i16(60, 128).text(62, 4, "RVP_").text(66, 500, "/p/Haus.KVL").text(566, 15, "10.0.0.1");
    g.i16(581, 8010).i16(583, -1).f32(585, 800).f32(589, 600).f32(593, 10).f32(597, 20).i16(601, 0);
    g.i32(603, 3).text(607, 100, "PAGE=1~").text(707, 2, "JA").text(709, 19, "2024-05-01/10:20").text(728, 15, "10.0.0.9");
    g.fill(743, 14, 'R'); // a reserve somebody wrote

    const PROJEKT_Typ p = PROJEKT_Typ::read(g.bytes());
    EXPECT_EQ(p.Name, QStringLiteral("Haus"));
    EXPECT_EQ(p.DevNr, 128);
    EXPECT_TRUE(p.valid());
    EXPECT_EQ(p.StudioRef, QStringLiteral("/p/Haus.KVL"));
    EXPECT_EQ(p.ServerIP, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(p.ServerPort, 8010);
    EXPECT_EQ(p.DefaultStyle, -1);
    EXPECT_EQ(p.PageWidth, 800.0f);
    EXPECT_EQ(p.PageHeight, 600.0f);
    EXPECT_EQ(p.PageLeft, 10.0f);
    EXPECT_EQ(p.PageTop, 20.0f);
    EXPECT_EQ(p.StartPage, 3);
    EXPECT_EQ(p.StartCommand, QStringLiteral("PAGE=1~"));
    EXPECT_EQ(p.ResetAll, QStringLiteral("JA"));
    EXPECT_EQ(p.SmartDate, QStringLiteral("2024-05-01/10:20"));
    EXPECT_EQ(p.PanelIP, QStringLiteral("10.0.0.9"));
    // The 14 reserve bytes come back only if reading keeps them and writing puts them at 743
    // again.
    EXPECT_EQ(p.write(), g.bytes());
}

TEST(PanelRecords, NulPaddingCountsAsBlankAndATagMustMatchExactly)
{
    Bytes g(PROJEKT_Typ::kSize);
    g.text(0, 60, "Haus").text(62, 4, "RVP_"); // StudioRef: 500 NULs, a field never written
    const PROJEKT_Typ p = PROJEKT_Typ::read(g.bytes());
    EXPECT_TRUE(p.StudioRef.isEmpty());
    EXPECT_TRUE(p.SmartDate.isEmpty());
    // One tag is in the wrong case, one has a blank for the underscore and one is the studio's, so
    // neither trimming nor ignoring case may make a match.
    for (const char* tag : {"rvp_", "RVP ", "KVL_"}) {
        Bytes other(PROJEKT_Typ::kSize);
        other.text(62, 4, tag);
        EXPECT_FALSE(PROJEKT_Typ::read(other.bytes()).valid()) << tag;
    }
}

// ---- page ----

TEST(PanelRecords, PageRecordWithSlotsAndReservesRoundTrips)
{
    Bytes g(SEITE_Typ::kSize);
    g.i16(0, 7).text(2, 60, kUmlautName).text(62, 2, "PP").f32(64, 0).f32(68, 0).f32(72, 3000).f32(76, 4500);
    g.f32(80, 12632256).fill(84, 4, 'x').i16(88, 1).i16(90, 50);
    // 256 slots of 6 bytes, two for the kind and four for the ID, run from 92 to 1627. 92 + 6 *
    // 256 = 1628 is where the next field starts.
    for (int k = 0; k < 256; ++k)
        g.text(92 + 6 * k, 2, "").i32(94 + 6 * k, 0);
    // Slots 0 and 1 are set over the blank ones; slot 1 starts at 92 + 6 = 98.
    g.text(92, 2, "BU").i32(94, 12).text(98, 2, "LE").i32(100, 3);
    g.i16(1628, -1).text(1630, 2, "").fill(1632, 46, 'r').i16(1678, 0);

    const SEITE_Typ s = SEITE_Typ::read(g.bytes());
    EXPECT_EQ(s.ID, 7);
    EXPECT_EQ(s.Name, QStringLiteral("Küche"));
    EXPECT_EQ(s.Kind, QStringLiteral("PP"));
    EXPECT_EQ(s.key(), QStringLiteral("PP7"));
    // Height comes before Width in the record: 3000 lies at 72 and 4500 at 76.
    EXPECT_EQ(s.Height, 3000.0f);
    EXPECT_EQ(s.Width, 4500.0f);
    EXPECT_EQ(s.BackColor, 12632256.0f);
    EXPECT_EQ(s.Bound, 1);
    EXPECT_EQ(s.PopupTime, 50);
    EXPECT_EQ(s.Slots[0].Kind, QStringLiteral("BU"));
    EXPECT_EQ(s.Slots[0].ID, 12);
    EXPECT_EQ(s.Slots[1].Kind, QStringLiteral("LE"));
    EXPECT_EQ(s.element_count(), 2);
    // Slots count from 0, so with slots 0 and 1 taken the first free one is 2.
    EXPECT_EQ(s.free_slot(), 2);
    EXPECT_EQ(s.Display, -1);
    EXPECT_TRUE(s.NoPicture.isEmpty());
    EXPECT_EQ(s.write(), g.bytes());
}

TEST(PanelRecords, NewPageHasItsDefaults)
{
    const SEITE_Typ s = SEITE_Typ::created(4, QStringLiteral("PA"), kLongName, 150, 300, 9000, 12000, 255);
    Bytes g(SEITE_Typ::kSize);
    // The 61 letters are cut to 60, so the kind at 62 stays intact.
    g.i16(0, 4).text(2, 60, QByteArray(60, 'N')).text(62, 2, "PA").f32(64, 150).f32(68, 300).f32(72, 9000);
    g.f32(76, 12000).f32(80, 255).i16(88, 1).i16(90, 0);
    for (int k = 0; k < 256; ++k)
        g.text(92 + 6 * k, 2, "").i32(94 + 6 * k, 0);
    // Bytes 84 to 87 and 1632 to 1677 are left out here, so a new page must have zeros there and
    // not blanks.
    g.i16(1628, 0).text(1630, 2, "NO").i16(1678, 0);
    EXPECT_EQ(s.write(), g.bytes());
}

// ---- button ----

TEST(PanelRecords, ButtonRecordRoundTripsWithItsReserves)
{
    Bytes g(TASTE_Typ::kSize);
    g.i16(0, 17).text(2, 60, "Licht").i32(62, 3).f32(66, 100).f32(70, 200).f32(74, 810).f32(78, 975);
    g.i16(82, 0).i16(84, 2).i16(86, 1).text(88, 100, "12;17;").fill(188, 100, 'a');
    g.text(288, 100, "OFF [1:1] 1~").text(388, 100, "ON [1:1] 1~").f32(488, 5).f32(492, 6);
    // The filled stretches get different letters, so swapping two of them would show as clearly as
    // losing one.
    g.fill(496, 98, 'b').fill(594, 50, 'c').i16(644, 1);
    const TASTE_Typ t = TASTE_Typ::read(g.bytes());
    EXPECT_EQ(t.ID, 17);
    EXPECT_EQ(t.PageID, 3);
    EXPECT_EQ(t.Mode, 2);
    EXPECT_EQ(t.State, 1);
    EXPECT_EQ(t.Interlock, QStringLiteral("12;17;"));
    EXPECT_EQ(t.Command[0], QStringLiteral("OFF [1:1] 1~"));
    EXPECT_EQ(t.Command[1], QStringLiteral("ON [1:1] 1~"));
    EXPECT_EQ(t.Deleted, 1);
    EXPECT_EQ(t.write(), g.bytes());

    // An update writes its fields and keeps the rest.
    TASTE_Typ changed = t;
    changed.Name = QStringLiteral("Küche");
    // Starts as a copy of the old record, so everything outside the name, the filled stretches
    // included, must come through the change unaltered.
    Bytes want = g;
    want.text(2, 60, kUmlautName);
    EXPECT_EQ(changed.write(), want.bytes());
}

TEST(PanelRecords, NewButtonHasItsDefaults)
{
    const TASTE_Typ t = TASTE_Typ::created(5, 3, kLongName, 100, 200);
    Bytes g(TASTE_Typ::kSize);
    g.i16(0, 5).text(2, 60, QByteArray(60, 'N')).i32(62, 3).f32(66, 100).f32(70, 200).f32(74, 810).f32(78, 975);
    // Mode starts at 1 and State at 0. The fields at 88 and 188 are text: the character 0 followed
    // by 99 blanks, not a zero number.
    g.i16(82, 1).i16(84, 1).i16(86, 0).text(88, 100, "0").text(188, 100, "0").text(288, 100, "").text(388, 100, "");
    g.f32(488, -1).f32(492, -1).text(496, 98, "").i16(644, 0); // 594..643 zero
    EXPECT_EQ(t.write(), g.bytes());
}

// ---- slider ----

TEST(PanelRecords, SliderRecordRoundTripsWithItsReserves)
{
    Bytes g(REGLER_Typ::kSize);
    g.i16(0, 4).text(2, 50, "Volumen").i16(52, 9).f32(54, 10).f32(58, 20).f32(62, 720).f32(66, 3450);
    // The orientation takes a single byte at 72, which puts the fields behind it at odd offsets.
    g.i16(70, 1).text(72, 1, "H").i16(73, 1).i16(75, 25).fill(77, 100, 'q').f32(177, 2).f32(181, 3);
    // 26 commands of 100 bytes, one for each value from 0 to 25, run from 185 to 2784.
    for (int v = 0; v < 26; ++v)
        g.text(185 + 100 * v, 100, QByteArray("SETVAR [1] VAR=1 VAL=") + QByteArray::number(v) + "~");
    g.i16(2785, 1).fill(2787, 48, 's').i16(2835, 0);
    const REGLER_Typ r = REGLER_Typ::read(g.bytes());
    EXPECT_EQ(r.ID, 4);
    EXPECT_EQ(r.Name, QStringLiteral("Volumen"));
    EXPECT_EQ(r.PageID, 9);
    EXPECT_TRUE(r.horizontal());
    EXPECT_EQ(r.Value, 25);
    EXPECT_EQ(r.Commands[25], QStringLiteral("SETVAR [1] VAR=1 VAL=25~"));
    EXPECT_EQ(r.JumpLock, 1);
    EXPECT_EQ(r.write(), g.bytes());
}

TEST(PanelRecords, NewSlidersHaveTheirDefaults)
{
    for (const char* o : {"H", "V"}) {
        const bool h = QLatin1String(o) == QLatin1String("H");
        // A slider name holds 50 characters, ten fewer than the other names, so 51 letters are
        // already one too many.
        const REGLER_Typ r = REGLER_Typ::created(2, 7, QLatin1String(o), QString(51, QLatin1Char('S')), 30, 40);
        Bytes g(REGLER_Typ::kSize);
        g.i16(0, 2).text(2, 50, QByteArray(50, 'S')).i16(52, 7).f32(54, 30).f32(58, 40);
        // Height lies at 62 and width at 66. The long side of 3450 goes to the width of a
        // horizontal slider and to the height of a vertical one.
        g.f32(62, h ? 720 : 3450).f32(66, h ? 3450 : 720).i16(70, 1).text(72, 1, o).i16(73, 1).i16(75, 0);
        g.text(77, 100, "0").f32(177, -1).f32(181, -1);
        for (int v = 0; v < 26; ++v)
            g.text(185 + 100 * v, 100, "");
        g.i16(2785, 0).text(2787, 48, "").i16(2835, 0);
        EXPECT_EQ(r.write(), g.bytes()) << o;
    }
}

TEST(PanelRecords, NewProjectRecordDefaultsAreWrittenOverTheOneInMemory)
{
    // The reserve of a new record is blank.
    PROJEKT_Typ p;
    p.blank_reserve();
    p.Name = kLongName;
    p.Tag = QStringLiteral("RVP_");
    p.ResetAll = QStringLiteral("JA");
    Bytes g(PROJEKT_Typ::kSize);
    g.text(0, 60, QByteArray(60, 'N')).text(62, 4, "RVP_").text(66, 500, "").text(566, 15, "");
    // The numbers at 60 and from 581 to 606 are not set here, so a new record must hold zeros in
    // them.
    g.text(607, 100, "").text(707, 2, "JA").text(709, 19, "").text(728, 15, "").text(743, 14, "");
    EXPECT_EQ(p.write(), g.bytes());
}

// ---- geometry and names ----

TEST(PanelRecords, KnobGeometry)
{
    struct Case {
        QRectF track;
        bool vertical;
        int value;
        QRectF knob;
    };
    // The knob is the long side of the track divided by 6.1 and as wide as its short side.
    const double hw = 3450 / 6.1; // ≈ 565.6
    // The knob travels 3450 - hw ≈ 2884.4 in 25 steps of about 115.4. A horizontal knob moves
    // right from the left edge as the value grows. A vertical one starts at the bottom and moves
    // up, so value 5 lies 25 - 5 = 20 steps below the top: 200 + 20 * 115.4 ≈ 2507.5.
    const Case cases[] = {
        {{100, 50, 3450, 720}, false, 0, {100, 50, hw, 720}},
        {{100, 50, 3450, 720}, false, 25, {100 + 3450 - hw, 50, hw, 720}},
        {{100, 50, 3450, 720}, false, 10, {100 + (3450 - hw) / 25 * 10, 50, hw, 720}},
        {{0, 0, 720, 3450}, true, 0, {0, 3450 - hw, 720, hw}},
        {{0, 0, 720, 3450}, true, 25, {0, 0, 720, hw}},
        {{0, 200, 720, 3450}, true, 5, {0, 200 + (3450 - hw) / 25 * 20, 720, hw}},
    };
    for (const Case& c : cases) {
        const QRectF k = knob_geometry(c.track, c.vertical, c.value);
        EXPECT_NEAR(k.left(), c.knob.left(), 1e-6) << c.value;
        EXPECT_NEAR(k.top(), c.knob.top(), 1e-6) << c.value;
        EXPECT_NEAR(k.width(), c.knob.width(), 1e-6) << c.value;
        EXPECT_NEAR(k.height(), c.knob.height(), 1e-6) << c.value;
    }
    // The edge case of the description: 2884.4 twips right of the track at 25.
    EXPECT_NEAR(knob_geometry({0, 0, 3450, 720}, false, 25).left(), 2884.4, 0.05);
}

TEST(PanelRecords, PictureNamesAndPageKeys)
{
    EXPECT_EQ(page_picture(12), QStringLiteral("P_12.BMP"));
    // The state comes before the ID in the name: button 3 in state 1 gives B_1_3.BMP.
    EXPECT_EQ(button_picture(3, 0), QStringLiteral("B_0_3.BMP"));
    EXPECT_EQ(button_picture(3, 1), QStringLiteral("B_1_3.BMP"));
    // For sliders the first number tells the track (0) from the knob (1), and the ID follows.
    EXPECT_EQ(track_picture(40), QStringLiteral("L_0_40.BMP"));
    EXPECT_EQ(knob_picture(40), QStringLiteral("L_1_40.BMP"));
    EXPECT_EQ(page_key(QStringLiteral("PA"), 12), QStringLiteral("PA12"));
    EXPECT_EQ(page_id_of_key(QStringLiteral("PP305")), 305);
    // A key without digits gives 0, which cannot be mistaken for a page because page IDs start at
    // 1.
    EXPECT_EQ(page_id_of_key(QStringLiteral("PA")), 0);
}
