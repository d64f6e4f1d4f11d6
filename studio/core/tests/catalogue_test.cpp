#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/ini_file.h"
#include "common/records.h"
#include "studio/core/catalogue.h"
#include "testing/test_support.h"

using namespace kvl;

namespace {

void write_text(const QString& path, const QByteArray& text)
{
    ASSERT_TRUE(test::write_file_bytes(path, text));
    ini_forget(path);
}

const QByteArray kCatalogue =
    "[DEVICES]\n1=KVLC1\n2= KVLNETBOX \n4=KVLGHOST\n"
    "[1]\n1=RSC,10,B20\n2=IRC\n3=rsc,10\n4=REL,8\n5=TCP,10,B20\n6=EIB\n7=XYZ\n8=RSC,10\n9=IRC\n11=IRC\n"
    "101=CML\n103=VARI,512\n201=FMAC,16,8\n202=IMAC,4,2\nCF_Card=1\nTransfer_using=1\nDatafiles=/cf/\n"
    "[2]\n1=IRC\n102=MAC\n";

} // namespace

TEST(Catalogue, DeviceListEndsAtTheFirstGap)
{
    QTemporaryDir dir;
    const QString cat = dir.filePath(QStringLiteral("cat.INI"));
    write_text(cat, kCatalogue);
    const QList<CatalogueDevice> list = read_device_list(cat);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].key, 1);
    EXPECT_EQ(list[0].code, QStringLiteral("KVLC1"));
    EXPECT_EQ(list[1].code, QStringLiteral("KVLNETBOX")); // trimmed
    EXPECT_TRUE(read_device_list(dir.filePath(QStringLiteral("missing.INI"))).isEmpty());
}

TEST(Catalogue, PortKinds)
{
    struct Case {
        const char* value;
        PortKind kind;
        bool bidi;
    };
    const Case cases[] = {
        {"RSC,10,B20", PortKind::RSC, true},
        {"IRC", PortKind::IRC, false},
        {"REL,8", PortKind::REL, false},
        {"TCP,10,B20", PortKind::TCP, true},
        {"EIB", PortKind::EIB, false},
        {"rsc,10", PortKind::None, false},
        {"XYZ,B5", PortKind::None, true},
        {"IRCRSC", PortKind::RSC, false},
        {"", PortKind::None, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(port_kind(QString::fromLatin1(c.value)), c.kind) << c.value;
        EXPECT_EQ(port_bidirectional(QString::fromLatin1(c.value)), c.bidi) << c.value;
    }
    // The designer's lists test EIB before TCP; only a value with both words tells the orders apart.
    EXPECT_EQ(port_kind(QStringLiteral("TCP,EIB")), PortKind::TCP);
    EXPECT_EQ(port_kind(QStringLiteral("TCP,EIB"), PortKindOrder::EibBeforeTcp), PortKind::EIB);
    EXPECT_EQ(port_kind(QStringLiteral("EIB,REL"), PortKindOrder::EibBeforeTcp), PortKind::REL);
    EXPECT_EQ(port_file_tag(PortKind::TCP), QStringLiteral("RSC_"));
    EXPECT_EQ(port_kind_colour(PortKind::IRC), 0x0000FFu);
    EXPECT_EQ(port_kind_colour(PortKind::EIB), 0xFF8080u);
}

TEST(Catalogue, PortListEndsAtTheFirstEmptyKey)
{
    QTemporaryDir dir;
    const QString cat = dir.filePath(QStringLiteral("cat.INI"));
    write_text(cat, kCatalogue);
    const QList<CataloguePort> ports = read_ports(cat, 1);
    ASSERT_EQ(ports.size(), 9); // key 10 is missing: port 11 is not listed
    EXPECT_EQ(ports[4].kind, PortKind::TCP);
    EXPECT_TRUE(ports[4].bidirectional);
    EXPECT_EQ(ports[2].kind, PortKind::None);
    EXPECT_EQ(port_loop_end(cat, 1), 10);
    EXPECT_EQ(port_loop_end(cat, 3), 1); // no section
}

TEST(Catalogue, NumbersAfterADelimiter)
{
    struct Case {
        const char* value;
        const char* delim;
        int index;
        int expected;
    };
    const Case cases[] = {
        {"RSC,10,B20", ",", 1, 10},
        {"RSC,10,B20", "B", 1, 20},
        {"RSC,10,B20", ",", 2, 0},
        {"IMAC,4,2", ",", 1, 4},
        {"IMAC,4,2", ",", 2, 2},
        {"VARI", ",", 1, 0},
        {"VARI, 512", ",", 1, 512},
        {"RSC,40000", ",", 1, 0},
        {"TCP,10,B20", "B", 2, 0},
        {"FMAC,16,8", ",", 2, 8},
        {"RSC,x5", ",", 1, 0},
        {"", ",", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalogue_number(QString::fromLatin1(c.value), QString::fromLatin1(c.delim), c.index), c.expected)
            << c.value << " " << c.delim << " " << c.index;

    QTemporaryDir dir;
    const QString cat = dir.filePath(QStringLiteral("cat.INI"));
    write_text(cat, kCatalogue);
    EXPECT_EQ(Geraeteliste_Zahl_lesen(cat, QStringLiteral("1"), QStringLiteral("103"), 1, QStringLiteral(",")), 512);
    EXPECT_EQ(Geraeteliste_Zahl_lesen(cat, QStringLiteral("1"), QStringLiteral("201"), 2, QStringLiteral(",")), 8);
    EXPECT_EQ(Geraeteliste_Zahl_lesen(cat, QStringLiteral("1"), QStringLiteral("1"), 1, QStringLiteral("B")), 20);
    EXPECT_EQ(Geraeteliste_Zahl_lesen(cat, QStringLiteral("9"), QStringLiteral("1"), 1, QStringLiteral(",")), 0);
}

TEST(Catalogue, Capabilities)
{
    QTemporaryDir dir;
    const QString cat = dir.filePath(QStringLiteral("cat.INI"));
    write_text(cat, kCatalogue);
    const DeviceCapabilities a = read_capabilities(cat, 1);
    EXPECT_TRUE(a.cml);
    EXPECT_FALSE(a.mac);
    EXPECT_TRUE(a.vari);
    EXPECT_TRUE(a.fmac);
    EXPECT_TRUE(a.imac);
    EXPECT_FALSE(a.tpan);
    EXPECT_EQ(a.cf_card, 1);
    EXPECT_EQ(a.transfer_using, 1);
    EXPECT_EQ(a.datafiles, QStringLiteral("/cf/"));
    const DeviceCapabilities b = read_capabilities(cat, 2);
    EXPECT_TRUE(b.mac);
    EXPECT_EQ(b.transfer_using, 0);
}

TEST(Catalogue, PortFileHeaderFieldsAtTheirOffsets)
{
    QByteArray rec(PortFileHeader::kSize, ' ');
    rec.replace(0, 9, "Maker Co.");
    rec.replace(63, 8, "Model 7 ");
    rec.replace(177, 4, "EIB_");
    rec.replace(195, 4, "IRC_");
    const PortFileHeader h = PortFileHeader::read(rec);
    EXPECT_EQ(h.maker, QStringLiteral("Maker Co."));
    EXPECT_EQ(h.model, QStringLiteral("Model 7"));
    EXPECT_EQ(h.tag, QStringLiteral("IRC_"));
    EXPECT_EQ(h.eib_tag, QStringLiteral("EIB_"));
    // Project name and revision of an EIB table run on without a gap.
    QByteArray eib(PortFileHeader::kSize, ' ');
    eib.replace(60, 10, "Haus12Rev9");
    EXPECT_EQ(PortFileHeader::read(eib).eib_project, QString(60, QLatin1Char(' ')) + QStringLiteral("Haus1"));
    EXPECT_EQ(PortFileHeader::read(eib).eib_revision, QStringLiteral("2Rev9"));
    EXPECT_EQ(PortFileHeader::function_name(QByteArray("Power on") + QByteArray(265, ' ')), QStringLiteral("Power on"));
}

TEST(Catalogue, PortFileNamesAndDisplayNames)
{
    EXPECT_EQ(port_file_name(5, 3, false), QStringLiteral("5_3.out"));
    EXPECT_EQ(port_file_name(12, 1, true), QStringLiteral("12_1.in"));

    QTemporaryDir dir;
    auto port_file = [&](const QString& name, const char* tag, int tag_at) {
        RecordWriter w(273);
        if (tag_at == 177) // EIB header: project name 65, revision 10
            w.text(65, QStringLiteral("Haus Meier")).text(10, QStringLiteral("Rev 2"));
        else
            w.text(30, QStringLiteral("ACME")).seek(63).text(30, QStringLiteral("TV 100"));
        w.seek(tag_at).raw(4, QByteArray(tag));
        EXPECT_TRUE(test::write_file_bytes(dir.filePath(name), w.bytes() + QByteArray(273, '\0')));
        return dir.filePath(name);
    };
    const QString rs = port_file(QStringLiteral("5_1.out"), "RSC_", 195);
    const QString ir = port_file(QStringLiteral("5_2.out"), "IRC_", 195);
    const QString eib = port_file(QStringLiteral("5_3.out"), "EIB_", 177);
    const QString rin = port_file(QStringLiteral("5_1.in"), "RIN_", 195);
    EXPECT_EQ(Portdatei_Name_lesen(rs, QStringLiteral("RSC_")), QStringLiteral("ACME  TV 100"));
    EXPECT_EQ(Portdatei_Name_lesen(ir, QStringLiteral("RSC_")), QString());
    EXPECT_EQ(Portdatei_Name_lesen(ir, QStringLiteral("IRC_")), QStringLiteral("ACME  TV 100"));
    EXPECT_EQ(Portdatei_Name_lesen(eib, QStringLiteral("EIB_")), QStringLiteral("Haus Meier  Rev 2"));
    EXPECT_EQ(Portdatei_Name_lesen(rin, QStringLiteral("RIN_")), QStringLiteral("ACME  TV 100"));
    EXPECT_EQ(Portdatei_Name_lesen(dir.filePath(QStringLiteral("none.out")), QStringLiteral("RSC_")), QString());
    // Found without regard to case.
    EXPECT_EQ(existing_port_file(dir.path(), 5, 1, false).isEmpty(), false);
}
