// The test strip's model: response blocks, teach-in, the byte picker, hex and ASCII, and the
// send list with its SENDSTRING line.
#include "studio/link/device_link.h"
#include "studio/response_eib/response_monitor.h"
#include "testing/test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// Builds an answer the way extract_response expects it: block("[12:3]", "AB") gives RESPONSE[12:3]
// BIDI-RESPONSE=AB!!! and a line end.
QByteArray block(const QByteArray& address, const QByteArray& payload)
{
    return "RESPONSE" + address + " BIDI-RESPONSE=" + payload + "!!!\r\n";
}

} // namespace

TEST(BidiResponse, Extraction)
{
    struct Case {
        const char* name;
        QByteArray answer;
        // Empty and Dropped both come with no bytes, so the kind is what tells an answer without
        // payload from one that belongs to another port or holds no block.
        ResponseBlock::Kind kind;
        // Values with a zero byte are built with an explicit length, because a plain literal would
        // end at the zero. The 150-byte case expects 100 bytes, the limit of the strip.
        QByteArray bytes;
    } cases[] = {
        {"two bytes", block("[12:3]", "AB"), ResponseBlock::Shown, "AB"},
        {"other port", block("[12:4]", "AB"), ResponseBlock::Dropped, ""},
        {"other device", block("[1:3]", "AB"), ResponseBlock::Dropped, ""},
        {"one byte (ACK)", block("[12:3]", "\x06"), ResponseBlock::Shown, "\x06"},
        {"nothing between", block("[12:3]", ""), ResponseBlock::Empty, ""},
        {"zero and high bytes", block("[12:3]", QByteArray("\x00\xFF\x80", 3)), ResponseBlock::Shown,
         QByteArray("\x00\xFF\x80", 3)},
        {"last end marker", block("[12:3]", "A!!!\r\nB"), ResponseBlock::Shown, "A!!!\r\nB"},
        {"150 bytes", block("[12:3]", QByteArray(150, 'x')), ResponseBlock::Shown, QByteArray(100, 'x')},
        {"no block", "[12:3] HALLO\r\n", ResponseBlock::Dropped, ""},
    };
    for (const Case& c : cases) {
        // Device 12, port 3 is asked for throughout, so [12:4] and [1:3] must be dropped. In the
        // "last end marker" case the payload itself holds !!! and a line end: the block runs to
        // the last marker, and the inner one stays part of the bytes.
        const ResponseBlock b = extract_response(c.answer, 12, 3);
        EXPECT_EQ(b.kind, c.kind) << c.name;
        EXPECT_EQ(b.bytes, c.bytes) << c.name;
    }

    const QList<ResponseCell> cells = response_cells(QByteArray("A\x00\xFF ", 4));
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0], (ResponseCell{"41", "A"}));
    // A zero byte keeps 00 as its hex text but is shown as character 1, so the text never holds a
    // null character.
    EXPECT_EQ(cells[1], (ResponseCell{"00", QString(QChar(1))}));
    EXPECT_EQ(cells[2], (ResponseCell{"FF", QString::fromUtf8("ÿ")}));
    EXPECT_EQ(cells[3], (ResponseCell{"20", " "}));
    EXPECT_EQ(response_cells(QByteArray(150, 'x')).size(), 100);
}

TEST(BidiResponse, HexAndAscii)
{
    EXPECT_EQ(HEX_to_ASC("410042"), QStringLiteral("A") + QChar(1) + QStringLiteral("B"));
    EXPECT_EQ(HEX_to_ASC("4A"), "J");
    EXPECT_EQ(HEX_to_ASC("20"), " ");
    EXPECT_EQ(HEX_to_ASC("414"), QStringLiteral("A") + QChar(4)); // a last single digit alone
    EXPECT_EQ(HEX_to_ASC(""), "");
    EXPECT_EQ(ASC_to_HEX("AB"), "4142");
    // Characters turn into single Windows-1252 bytes: the euro sign becomes 80, not its three
    // UTF-8 bytes, and the newline keeps its leading zero as 0A.
    EXPECT_EQ(ASC_to_HEX(QString::fromUtf8("€\n")), "800A");

    // The manual entry fills the grid pair by pair; a blank shows as an empty cell.
    const QList<ResponseCell> cells = manual_cells("4142200");
    // Seven digits make four cells: 41, 42, 20 and the single 0 left over. Unlike response_cells,
    // which shows 20 as a blank, the manual grid leaves that text empty.
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0], (ResponseCell{"41", "A"}));
    EXPECT_EQ(cells[2], (ResponseCell{"20", ""}));
    EXPECT_EQ(cells[3], (ResponseCell{"0", QString(QChar(1))}));
    // 220 digits would be 110 pairs; the grid stops at 100.
    EXPECT_EQ(manual_cells(QString(220, QLatin1Char('1'))).size(), 100);
}

TEST(BidiResponse, TeachSelection)
{
    struct Case {
        // Columns count from 1, since column 0 is the title. The result runs from the smaller to
        // the larger column whichever way the mouse went. For 7 to 2 the span has six columns, so
        // the far end is cut and 3 to 7 remains.
        int press, release;
        bool valid;
        int start, end;
    } cases[] = {
        {7, 2, true, 3, 7},  // released left of the press: at most five, ending at the press
        {2, 9, true, 2, 6},  // released right: cut to five
        {4, 4, true, 4, 4},  // one column
        {5, 2, true, 2, 5},  // four to the left
        {3, 0, false, 0, 0}, // the title column would be taken in
        {0, 3, false, 0, 0}, // pressed on the title column
        {98, 100, true, 98, 100},
    };
    for (const Case& c : cases) {
        const auto s = teach_selection(c.press, c.release);
        // An assertion rather than an expectation, because the values below are read from the
        // optional and must match the case's valid flag first.
        ASSERT_EQ(bool(s), c.valid) << c.press << "->" << c.release;
        if (s) {
            EXPECT_EQ(s->start, c.start) << c.press << "->" << c.release;
            EXPECT_EQ(s->end, c.end) << c.press << "->" << c.release;
        }
    }
}

TEST(BidiResponse, TeachInTargets)
{
    using F = RinField;
    using Out = std::vector<std::pair<RinField, QString>>;
    struct Case {
        // The option counts from 0, so option 4 here is the one the user sees as 5.
        int level, option;
        // The fields to fill, in the order teach_in returns them; the comparison is sensitive to
        // that order. A check field gets the hex text, a position field gets the start column.
        Out want;
    } cases[] = {
        {1, 0, {{{F::FirstCheck, 0}, "0D0A"}, {{F::Pos1, 0}, "3"}}},
        {2, 0, {{{F::SecondCheck, 0}, "0D0A"}, {{F::Pos2, 0}, "3"}}},
        {3, 0, {{{F::ThirdCheck, 0}, "0D0A"}}},
        {3, 1, {{{F::ThirdCheck, 1}, "0D0A"}, {{F::ValPos, 0}, "3"}}},
        {3, 2, {{{F::ValPos, 1}, "3"}}},
        {3, 3, {{{F::ThirdCheck, 2}, "0D0A"}}},
        {3, 4, {}}, // option 5: nothing
        {3, 5, {{{F::ThirdCheck, 3}, "0D0A"}}},
        {3, 6, {{{F::ThirdCheck, 4}, "0D"}}}, // option 7: the first byte
        {0, 0, {}},
    };
    // The taught bytes are 0D 0A from column 3. At level 3 the option decides which part is used:
    // 0 the bytes, 1 bytes and column, 2 the column alone.
    for (const Case& c : cases)
        EXPECT_EQ(teach_in(c.level, c.option, "0D0A", 3), c.want) << c.level << "/" << c.option;
}

TEST(BidiResponse, BytePicker)
{
    // An entry is two hex digits, two blanks, then the control code's short name or the character
    // itself.
    EXPECT_EQ(hex_asc_entry(0), "00  NUL");
    EXPECT_EQ(hex_asc_entry(27), "1B  ESC");
    EXPECT_EQ(hex_asc_entry(31), "1F  US");
    EXPECT_EQ(hex_asc_entry(65), "41  A");
    EXPECT_EQ(hex_asc_entry(0x80), QString::fromUtf8("80  €"));

    // picker_add extends the hex and the character text together, so both describe the same bytes;
    // for value 0 they gain 00 and character 1.
    PickerTexts t;
    for (int v : {0, 13, 255})
        EXPECT_TRUE(picker_add(t, v));
    EXPECT_EQ(t.hex, "000DFF");
    EXPECT_EQ(t.ascii, QString(QChar(1)) + QChar(13) + QString::fromUtf8("ÿ"));
    EXPECT_TRUE(picker_add(t, 1));
    EXPECT_TRUE(picker_add(t, 2));
    EXPECT_FALSE(picker_add(t, 3)); // a sixth byte is ignored
    // The refused sixth byte must leave the text as it was: five bytes, ten digits.
    EXPECT_EQ(t.hex, "000DFF0102");

    // Buttons to fields; the end-byte field takes one byte.
    EXPECT_EQ(picker_field(0), (RinField{RinField::FirstCheck, 0}));
    // Button and field numbers do not run in parallel: button 3 leads to ThirdCheck 2 and button 4
    // to ThirdCheck 1.
    EXPECT_EQ(picker_field(3), (RinField{RinField::ThirdCheck, 2}));
    EXPECT_EQ(picker_field(4), (RinField{RinField::ThirdCheck, 1}));
    // The text is trimmed before it is cut, so the first two digits are 0D and not a blank and a
    // zero.
    EXPECT_EQ(picker_text_for(picker_field(6), " 0D0A "), "0D");
    EXPECT_EQ(picker_text_for(picker_field(5), " 0D0A "), "0D0A");
}

TEST(BidiResponse, SendListAndLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("12_3.out"));
    // Row 0 stays unused; the rows to be written start at 1.
    std::vector<Port_Zeile> rows(4);
    rows[1] = Port_Zeile::filled(QStringLiteral("Power"), QByteArray("\x02\x41\x03", 3));
    rows[1].Datenlaenge = 3;
    rows[2] = Port_Zeile::filled(QStringLiteral("Leer"), QByteArray());
    rows[3] = Port_Zeile::filled(QStringLiteral("Lang"), QByteArray(230, 'z'));
    // Datenlaenge is stored in the record apart from the data, so a file can claim more bytes than
    // the field holds.
    rows[3].Datenlaenge = 255; // more than the row can hold
    RsParameter p;
    // Four different settings go through the encoded header value and must come back equal; in the
    // send line they appear as B=5 D=1 P=0 S=0.
    p.baud = 5;
    p.parity = 0;
    p.stop = 0;
    p.data = 1;
    // The writer leaves out rows without data: the file is put together record by record.
    RSC_Header h;
    h.port.Hersteller = QStringLiteral("Acme");
    h.port.Kennung = kRscTag;
    h.Schnittstellencode = RS_Schnittstellenparameter_kodieren(p);
    QByteArray bytes = h.write();
    for (size_t i = 1; i < rows.size(); ++i)
        bytes += rows[i].write();
    ASSERT_TRUE(test::write_file_bytes(path, bytes));

    const Result<SendFile> f = RSC_Sendedatei_laden(path);
    ASSERT_TRUE(f);
    // The list starts at 0, so record 1 of the file is rows[0]. The record without data keeps its
    // place and name, which keeps names and rows in step.
    EXPECT_EQ(f->names, (QStringList{"Power", "Leer", "Lang"}));
    EXPECT_EQ(f->texts.Hersteller, "Acme");
    EXPECT_EQ(f->params, p);
    // The three data bytes 02 41 03 are sent as hex digits between the quotes, followed by a line
    // end.
    EXPECT_EQ(rs_send_line(f->rows[0], f->params, 12, 3), "SENDSTRING[12:3] B=5 D=1 P=0 S=0\"024103\"\r\n");
    // Without data there is no command to send, and the caller gets an empty line instead of a
    // SENDSTRING with empty quotes.
    EXPECT_TRUE(rs_send_line(f->rows[1], f->params, 12, 3).isEmpty());
    // A length above 230 sends the 230 stored bytes.
    EXPECT_EQ(rs_send_line(f->rows[2], f->params, 12, 3),
              "SENDSTRING[12:3] B=5 D=1 P=0 S=0\"" + QByteArray("7A").repeated(230) + "\"\r\n");

    // A response-table file is no send file.
    EXPECT_FALSE(RSC_Sendedatei_laden(dir.filePath(QStringLiteral("missing.out"))));
    RSC_Header other;
    other.port.Kennung = QByteArrayLiteral("RIN_");
    ASSERT_TRUE(test::write_file_bytes(path, other.write()));
    EXPECT_FALSE(RSC_Sendedatei_laden(path));
}

TEST(BidiResponse, EditorOpenGuard)
{
    Schnittstellen_Parameter params;
    DeviceLink link(params, QString());
    link.set_timers_running(false);
    {
        // The guard marks the link while it lives and clears the mark in its destructor; the inner
        // block ends it before the next check.
        ResponseEditorOpen guard(&link);
        EXPECT_TRUE(link.response_editor_open());
    }
    EXPECT_FALSE(link.response_editor_open());
    ResponseEditorOpen none(nullptr); // no link: nothing to mark
}
