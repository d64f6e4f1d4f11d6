// The program folder's data as shipped: settings template, device catalogue, pictures.
#include "common/ini_file.h"
#include "common/program_folders.h"
#include "common/utilities.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// Resolves against data/ of the source tree rather than a temporary copy, so tests that use it
// judge the files as they lie in the source.
QString data_file(const QString& name)
{
    return QDir(test::data_source_dir()).filePath(name);
}

// Follows the DEV entry of the template instead of a fixed file name, so the catalogue tests read
// the catalogue that Default.INI selects. The entry is taken relative to data/.
QString catalogue()
{
    return data_file(INI_lesen(data_file(QStringLiteral("Default.INI")), QStringLiteral("SYSTEM_LISTEN"),
                               QStringLiteral("DEV")));
}

// The first kind word a port value contains, tested in the studio's order.
QString port_kind(const QString& value)
{
    // The match is case-sensitive and may lie anywhere in the value, and the order of this list
    // decides when several words occur: "TCP,5,REL" gives "REL", although TCP stands first in the
    // text. Reordering the list changes the kind of such values.
    for (const char* k : {"RSC", "IRC", "REL", "TCP", "EIB"})
        if (value.contains(QLatin1String(k)))
            return QLatin1String(k);
    // An empty kind marks an unknown port. The picture and port test reports it there and also
    // collects it in its set of kinds, so the comparison at its end fails too.
    return {};
}

// The number at the start of the text after the index-th delimiter (leading blanks skipped); -1 when none.
int number_after(const QString& value, QChar delimiter, int index)
{
    // Starting at -1 makes the first search begin at position 0. For "RSC,100,B50" with ',' and
    // index 1 the comma is found at 3, the rest is "100,B50" and the result 100; with 'B' and
    // index 1 the rest is "50" and the result 50.
    qsizetype at = -1;
    for (int i = 0; i < index; ++i) {
        at = value.indexOf(delimiter, at + 1);
        if (at < 0)
            return -1;
    }
    // A delimiter at the very end leaves an empty rest, which has no digits and so gives -1.
    const QString rest = value.mid(at + 1).trimmed();
    qsizetype n = 0;
    while (n < rest.size() && rest[n].isDigit())
        ++n;
    // -1 keeps "no number here" apart from a real 0. A sign is no digit, so "-5" gives -1 as well,
    // and a run of digits too large for int gives 0; the callers ask for more than 0 and so refuse
    // all three.
    return n == 0 ? -1 : rest.left(n).toInt();
}

} // namespace

TEST(DefaultIni, HoldsEveryKeyTheProgramsRead)
{
    const QString ini = data_file(QStringLiteral("Default.INI"));
    // Keys whose empty value would stop or cripple a start.
    const struct {
        const char* section;
        const char* key;
    } filled[] = {
        {"Schnittstelle", "Comport"},
        {"Schnittstelle", "Baud"},
        {"Schnittstelle", "DataBit"},
        {"Schnittstelle", "StopBit"},
        {"Schnittstelle", "Parity"},
        {"Schnittstelle", "Handshake"},
        {"Schnittstelle", "IP_Addr"},
        {"Schnittstelle", "TCP_Port"},
        {"Schnittstelle", "Selektion"},
        {"SYSTEM_LISTEN", "DEV"},
        {"STUDIO_OPTIONS", "WindowState"},
        {"STUDIO_OPTIONS", "Height"},
        {"STUDIO_OPTIONS", "Width"},
        {"STUDIO_OPTIONS", "TerminalOnTop"},
        {"SYS_AUTO_IP", "DEV_NR"},
        {"SYS_AUTO_IP", "IP"},
        {"SYS_AUTO_IP", "MASK"},
        {"SYS_AUTO_IP", "GATE"},
        {"SYS_AUTO_IP", "AutoCascade"},
        {"PROG_SUB_PATH", "Projects"},
        {"PROG_SUB_PATH", "IRC"},
        {"PROG_SUB_PATH", "RSC"},
        {"PROG_SUB_PATH", "MAC"},
        {"PROG_SUB_PATH", "CML"},
        {"PROG_SUB_PATH", "EIB"},
        {"PROG_SUB_PATH", "FWQ"},
        {"PROG_SUB_PATH", "AMX_IRL"},
        {"PROG_SUB_PATH", "CRESTRON_IR"},
        {"PROG_SUB_PATH", "RVPDesigner"},
        {"PROG_SUB_PATH", "RVPtoKVLProjects"},
        {"PROG_SUB_PATH", "RVPPictures"},
        {"PROG_SUB_PATH", "RVPPictemp"},
        {"RS_PROG_OPTION", "RSC_Array_Size"},
        {"RS_PROG_OPTION", "Prog_max_RSCwindows"},
        {"RS_PROG_OPTION", "RSC_Prog_Tabplus"},
        {"IR_PROG_OPTION", "IRC_Array_Size"},
        {"IR_PROG_OPTION", "IRTrans_max_Frequenz"},
        {"IR_PROG_OPTION", "IRTrans_min_Frequenz"},
        {"IR_PROG_OPTION", "IRTrans_none_Frequenz"},
        {"IR_PROG_OPTION", "Prog_max_IRCwindows"},
        {"IR_PROG_OPTION", "IRC_Progr_Optionen"},
        {"IR_PROG_OPTION", "IR_Learn_Countdown"},
        {"AMX_IMPORT", "Continuous_Repeating"},
        {"AMX_IMPORT", "AMX_Array_Size"},
        {"CRESTRON_IMPORT", "Continuous_Repeating"},
        {"CRESTRON_IMPORT", "CRESTRON_Array_Size"},
        {"CCF_IMPORT", "Continuous_Repeating"},
        {"RVP_OPTIONS", "WindowState"},
        {"RVP_OPTIONS", "ED_DEV_Nr"},
        {"RVP_OPTIONS", "ED_DEV_IP"},
        {"RVP_OPTIONS", "ED_SERV_IP"},
        {"RVP_OPTIONS", "ED_SERV_PORT"},
        {"RVP_OPTIONS", "ED_Pixelshift"},
        {"RVP_OPTIONS", "ED_PageWidth"},
        {"RVP_OPTIONS", "ED_PageHeight"},
        {"RVP_OPTIONS", "ED_PageColor"},
        {"RVP_OPTIONS", "ED_ToolTips"},
        {"RVP_OPTIONS", "ED_ToolTipProtocol"},
        {"RVP_OPTIONS", "ED_ToolboxDock"},
    };
    // EXPECT instead of ASSERT lets the loop go on, so one run names each key that is missing or
    // empty.
    for (const auto& k : filled)
        EXPECT_FALSE(INI_lesen(ini, QLatin1String(k.section), QLatin1String(k.key)).isEmpty())
            << k.section << " " << k.key;
    // The studio and the designer run without a language file, and the link
    // defaults to the virtual server on this machine.
    EXPECT_EQ(INI_lesen(ini, QStringLiteral("LANGUAGE"), QStringLiteral("FILE")), QString());
    EXPECT_EQ(INI_lesen(ini, QStringLiteral("Schnittstelle"), QStringLiteral("IP_Addr")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(INI_lesen(ini, QStringLiteral("Schnittstelle"), QStringLiteral("TCP_Port")), QStringLiteral("8010"));
    EXPECT_EQ(INI_lesen(ini, QStringLiteral("Schnittstelle"), QStringLiteral("Selektion")), QStringLiteral("2"));
}

// Parses the template's text itself, because INI_lesen gives an empty string for a key that is
// absent as well as for one that is present without a value, and here only the first is an error.
TEST(DefaultIni, NamesEveryKeyOfTheSettingsFileAlsoWhereItIsEmpty)
{
    // Sections and keys as they stand in the template (lines "key=value" below "[section]").
    QMap<QString, QSet<QString>> present;
    QString section;
    // An unreadable file gives no bytes and so no keys, which makes the section checks below fail.
    // Trimming also removes the CR that a CR LF line keeps after the split.
    for (const QByteArray& raw : test::read_file_bytes(data_file(QStringLiteral("Default.INI"))).split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        // For "[LANGUAGE]" the closing bracket is at 9, so 8 characters from position 1 are taken.
        // A header alone records nothing: a section enters the map with its first "key=value"
        // line. The key ends at the first '=', so a value may hold further ones.
        if (line.startsWith(QLatin1Char('[')))
            section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).toLower();
        else if (line.contains(QLatin1Char('=')))
            present[section] << line.left(line.indexOf(QLatin1Char('='))).trimmed().toLower();
    }
    // An empty key list asks only that the section exists with at least one key line, whatever
    // that key is called.
    const std::map<std::string, std::vector<std::string>> wanted = {
        {"LANGUAGE", {"FILE"}},
        {"Schnittstelle", {"Comport", "Baud", "DataBit", "StopBit", "Parity", "Handshake", "IP_Addr", "TCP_Port", "Selektion"}},
        {"SYSTEM_LISTEN", {"DEV", "BED"}},
        {"STUDIO_OPTIONS", {"WindowState", "Top", "Left", "Height", "Width", "TerminalOnTop", "EmailList_Top", "EmailList_Left", "EmailList_Height", "EmailList_Width", "EmailList_Sortby", "MacList_Top", "MacList_Left", "MacList_Height", "MacList_Width", "MacList_Sortby"}},
        {"SYS_AUTO_IP", {"DEV_NR", "IP", "MASK", "GATE", "AutoCascade"}},
        {"PROG_SUB_PATH", {"Projects", "IRC", "RSC", "MAC", "CML", "EIB", "RVPDesigner", "AMX_IRL", "CRESTRON_IR", "HDD_CF_Transfer", "FWQ"}},
        {"RS_PROG_OPTION", {"RSC_Array_Size", "Prog_max_RSCwindows", "RSC_Prog_Tabplus"}},
        {"IR_PROG_OPTION", {"IRC_Array_Size", "IRTrans_max_Frequenz", "IRTrans_min_Frequenz", "IRTrans_none_Frequenz", "Prog_max_IRCwindows", "IR_Learn_Countdown", "IRC_Progr_Optionen"}},
        {"AMX_IMPORT", {"Continuous_Repeating", "AMX_Array_Size"}},
        {"CRESTRON_IMPORT", {"Continuous_Repeating", "CRESTRON_Array_Size"}},
        {"CCF_IMPORT", {"Continuous_Repeating"}},
        {"STUDIO_RecentFiles", {"1", "2", "3", "4", "5"}},
        {"RVP_OPTIONS", {}},
        {"RVP_RecentFiles", {}},
    };
    for (const auto& [sec, keys] : wanted) {
        // Sections and keys were stored in lower case, so the wanted names are lowered too; a
        // difference in case alone does not fail the test.
        const QString s = QString::fromStdString(sec).toLower();
        EXPECT_TRUE(present.contains(s)) << sec;
        // value() returns an empty set for a missing section without inserting it, so the keys of
        // such a section are reported one by one after the section itself.
        for (const std::string& k : keys)
            EXPECT_TRUE(present.value(s).contains(QString::fromStdString(k).toLower())) << sec << " " << k;
    }
    // Options whose empty value would select nothing in the options dialog or stop the IR windows.
    const QString ini = data_file(QStringLiteral("Default.INI"));
    // toInt() gives 0 for an empty or non-numeric value, so the lower bounds of 1 below also catch
    // a setting that is no number.
    const auto number = [&](const char* sec, const char* key) {
        return INI_lesen(ini, QLatin1String(sec), QLatin1String(key)).toInt();
    };
    EXPECT_GE(number("RS_PROG_OPTION", "Prog_max_RSCwindows"), 1);
    EXPECT_LE(number("RS_PROG_OPTION", "Prog_max_RSCwindows"), 5);
    EXPECT_GE(number("RS_PROG_OPTION", "RSC_Prog_Tabplus"), 1);
    EXPECT_LE(number("RS_PROG_OPTION", "RSC_Prog_Tabplus"), 9);
    EXPECT_GE(number("IR_PROG_OPTION", "Prog_max_IRCwindows"), 1);
    EXPECT_LE(number("IR_PROG_OPTION", "Prog_max_IRCwindows"), 5);
    // Strictly greater, so equal limits fail, and so do two values that both read as 0.
    EXPECT_GT(number("IR_PROG_OPTION", "IRTrans_max_Frequenz"), number("IR_PROG_OPTION", "IRTrans_min_Frequenz"));
    const QString ir_options = INI_lesen(ini, QStringLiteral("IR_PROG_OPTION"), QStringLiteral("IRC_Progr_Optionen"));
    // Must be an ASSERT: the next lines index characters 0 and 1, which a shorter string does not
    // have.
    ASSERT_GE(ir_options.size(), 2);
    EXPECT_TRUE(ir_options[0] == QLatin1Char('0') || ir_options[0] == QLatin1Char('1'));
    EXPECT_TRUE(ir_options[1] == QLatin1Char('0') || ir_options[1] == QLatin1Char('1'));
}

TEST(DefaultIni, FoldersLieInTheProgramFolder)
{
    // Works on a temporary copy with a settings file of its own, so the expected paths can be
    // built from a folder known only at run time.
    test::ProgramFolder folder;
    // Without the copy there is no settings file to read, and the path checks below would only
    // repeat that failure.
    ASSERT_TRUE(folder.ok());
    const Programm_Pfade p = read_program_folders(folder.ini_file(), folder.path());
    // Only the path of the projects folder is compared; unlike the library folders below, it need
    // not exist.
    EXPECT_EQ(p.Projects, folder.path() + QStringLiteral("/Projekte"));
    // The designer's folder is the program folder itself, with no subfolder and no trailing
    // separator.
    EXPECT_EQ(p.RVPDesigner, folder.path());
    // Every library and import folder exists as shipped.
    for (const QString& f : {p.IRC, p.RSC, p.MAC, p.CML, p.EIB, p.FWQ, p.AMX_IRL, p.CRESTRON_IR})
        EXPECT_TRUE(QFileInfo(f).isDir()) << f.toStdString();
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("IR_lern.wav"))).isFile());
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("IR_error.wav"))).isFile());
}

TEST(DeviceCatalogue, ListsTheDeviceTypesTheStudioKnowsByName)
{
    const QString cat = catalogue();
    // Stops here when the catalogue is missing; otherwise the loop would end at entry 1 and the
    // failures would speak of device types instead of the file.
    ASSERT_TRUE(QFileInfo(cat).isFile());
    QStringList types;
    // The list has no count: it ends at the first number without a value. Entries must therefore
    // be numbered without a gap, as with 1, 2 and 4 only two types would be seen.
    for (int n = 1;; ++n) {
        const QString v = INI_lesen(cat, QStringLiteral("DEVICES"), QString::number(n)).trimmed();
        if (v.isEmpty())
            break;
        types << v;
    }
    // These are whole, case-sensitive matches, so "KVLC1B" in the list does not stand in for
    // "KVLC1".
    for (const char* t : {"KVLC1", "KVLC1B", "KVLNETBOX", "KVLEIB1"})
        EXPECT_TRUE(types.contains(QLatin1String(t))) << t;
    EXPECT_GE(types.size(), 5);
    for (const QString& t : types)
        EXPECT_LE(t.size(), 14) << t.toStdString(); // fits Dev_ID
}

TEST(DeviceCatalogue, EveryTypeHasAPictureDescriptionAndValidPorts)
{
    const QString cat = catalogue();
    // These flags and the set of kinds gather over all listed types and are judged after the loop,
    // since no single type has to show every variant.
    bool bidirectional = false, plain_rs = false, over_nine_ports = false;
    QSet<QString> kinds;
    for (int n = 1;; ++n) {
        // The number does two jobs: it is the type's key in [DEVICES] and the name of the section
        // that describes it, so entry 3 is described in [3].
        const QString section = QString::number(n);
        const QString type = INI_lesen(cat, QStringLiteral("DEVICES"), section).trimmed();
        if (type.isEmpty())
            break;
        // Adds the type's name to each failure in this pass, as the checks below would otherwise
        // not say which entry they concern.
        SCOPED_TRACE(type.toStdString());
        const QString pic = data_file(INI_lesen(cat, section, QStringLiteral("PicBMP")).trimmed());
        const QImage image(pic);
        EXPECT_FALSE(image.isNull()) << pic.toStdString();
        // The picture has to be readable for the program's own width reader too, not only for Qt's
        // loader above.
        EXPECT_GT(BMP_Breite_lesen(pic), 0);
        // A missing file has size 0 and would pass this limit; the null check on the image is what
        // catches it.
        EXPECT_LT(QFileInfo(pic).size(), 20 * 1024);
        EXPECT_FALSE(INI_lesen(cat, section, QStringLiteral("Descript1")).isEmpty());
        EXPECT_FALSE(INI_lesen(cat, section, QStringLiteral("Transfer_using")).isEmpty());
        int ports = 0;
        // Ports are the keys 1 to 22 and end at the first empty one, so a port after a gap is
        // neither counted nor checked.
        for (int i = 1; i <= 22; ++i) {
            const QString v = INI_lesen(cat, section, QString::number(i)).trimmed();
            if (v.isEmpty())
                break;
            ++ports;
            const QString kind = port_kind(v);
            EXPECT_FALSE(kind.isEmpty()) << v.toStdString();
            kinds << kind;
            bidirectional = bidirectional || v.contains(QLatin1String(",B"));
            // Plain means an RSC port without the ",B" mark. The catalogue must hold both sorts,
            // so that each is covered by shipped data.
            plain_rs = plain_rs || (kind == QLatin1String("RSC") && !v.contains(QLatin1String(",B")));
        }
        // Ten ports means that keys 1 to 10 are filled without a gap, so at least one type uses a
        // port key of two digits.
        over_nine_ports = over_nine_ports || ports >= 10;
        // Types with a data transfer name the folder on the device, ending with its separator.
        if (INI_lesen(cat, section, QStringLiteral("Transfer_using")).toInt() > 0) {
            EXPECT_TRUE(INI_lesen(cat, section, QStringLiteral("Datafiles")).endsWith(QLatin1Char('/')));
        }
    }
    // Set equality works both ways: a kind that no device uses fails, and so does a port whose
    // kind came out empty.
    EXPECT_EQ(kinds, (QSet<QString>{"RSC", "IRC", "REL", "TCP", "EIB"}));
    EXPECT_TRUE(bidirectional);
    EXPECT_TRUE(plain_rs);
    EXPECT_TRUE(over_nine_ports);
}

TEST(DeviceCatalogue, PortLimitsAndSystemFunctionsReadAsTheStudioReadsThem)
{
    const QString cat = catalogue();
    QSet<QString> functions;
    bool with_cf = false, without_cf = false, without_transfer = false;
    for (int n = 1;; ++n) {
        const QString section = QString::number(n);
        const QString type = INI_lesen(cat, QStringLiteral("DEVICES"), section).trimmed();
        if (type.isEmpty())
            break;
        SCOPED_TRACE(type.toStdString());
        // Captures the section by reference and is made anew in each pass, so it reads from the
        // current type only.
        const auto value = [&](const char* key) { return INI_lesen(cat, section, QLatin1String(key)).trimmed(); };
        for (int i = 1; i <= 22; ++i) {
            const QString v = INI_lesen(cat, section, QString::number(i)).trimmed();
            if (v.isEmpty())
                break;
            const QString kind = port_kind(v);
            // Code limits of RS and TCP ports and relay counts are numbers after the first comma.
            if (kind == QLatin1String("RSC") || kind == QLatin1String("TCP") || kind == QLatin1String("REL")) {
                // A missing number gives -1 and fails here together with 0; "REL,8" gives 8 and
                // passes.
                EXPECT_GT(number_after(v, QLatin1Char(','), 1), 0) << v.toStdString();
            }
            // A bidirectional port names its response-table limit after the first "B".
            if (v.contains(QLatin1String(",B"))) {
                // The limit is searched after the first 'B' of the whole value. RSC and TCP
                // contain none, but "EIB" does, and there the search would stop inside the kind
                // word.
                EXPECT_TRUE(kind == QLatin1String("RSC") || kind == QLatin1String("TCP")) << v.toStdString();
                EXPECT_GT(number_after(v, QLatin1Char('B'), 1), 0) << v.toStdString();
            }
            // The EIB interface is port 1 of its system.
            if (kind == QLatin1String("EIB")) {
                EXPECT_EQ(i, 1);
            }
        }
        const struct {
            const char* key;
            const char* word;
            int numbers; // counts that follow the word, comma separated
        } keys[] = {{"101", "CML", 0}, {"102", "MAC", 0}, {"103", "VARI", 1}, {"201", "FMAC", 2}, {"202", "IMAC", 2}, {"301", "TPAN", 0}};
        for (const auto& k : keys) {
            const QString v = value(k.key);
            // A type may lack a system function, so an empty value is skipped here; the set
            // compared after the loop makes sure that each function occurs in some type.
            if (v.isEmpty())
                continue;
            EXPECT_TRUE(v.contains(QLatin1String(k.word))) << k.key << "=" << v.toStdString();
            functions << QLatin1String(k.key);
            // For "FMAC,16,8" the counts are 16 and 8. With "FMAC,16" the second search finds no
            // comma, gives -1 and fails. Words with 0 numbers skip this loop.
            for (int i = 1; i <= k.numbers; ++i) {
                const int count = number_after(v, QLatin1Char(','), i);
                EXPECT_GT(count, 0) << k.key << "=" << v.toStdString();
                // 32767 is the largest value of a signed 16-bit integer.
                EXPECT_LE(count, 32767) << k.key << "=" << v.toStdString();
            }
        }
        bool is_number = false;
        // An empty or non-numeric value also converts to 0, the same as a plain "0"; only the flag
        // tells them apart. It is reused for Transfer_using, so it has to be checked before that
        // second conversion.
        const int cf = value("CF_Card").toInt(&is_number);
        EXPECT_TRUE(is_number) << "CF_Card";
        with_cf = with_cf || cf > 0;
        without_cf = without_cf || cf == 0;
        const int transfer = value("Transfer_using").toInt(&is_number);
        EXPECT_TRUE(is_number) << "Transfer_using";
        without_transfer = without_transfer || transfer == 0;
        if (transfer > 0) {
            EXPECT_FALSE(value("Datafiles").isEmpty());
        }
    }
    // The functions may be spread over several types: the set is their union, and it must hold
    // exactly these six keys.
    EXPECT_EQ(functions, (QSet<QString>{"101", "102", "103", "201", "202", "301"}));
    EXPECT_TRUE(with_cf);
    EXPECT_TRUE(without_cf);
    EXPECT_TRUE(without_transfer); // the touch panel needs no data transfer
}
