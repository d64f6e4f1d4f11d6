#include "server_harness.h"

using namespace kvl;
using namespace kvl::test;

TEST(ProjectLoading, DeletedSystemsAreSkipped)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    ASSERT_EQ(h.interp.system_count(), 2);
    EXPECT_EQ(h.interp.systems()[0].device, 12);
    EXPECT_EQ(h.interp.systems()[1].device, 20);
    EXPECT_EQ(h.interp.systems()[0].name, QStringLiteral("Living room").leftJustified(30));
    EXPECT_EQ(h.state.Zustandsindex(12), 1);
    EXPECT_EQ(h.state.Zustandsindex(7), 0);
    EXPECT_EQ(h.interp.project_name(), QStringLiteral("Demo House"));
    EXPECT_EQ(h.state.Server_Variablen.size(), 3u);
}

TEST(ProjectLoading, MissingForeignOrEmptyProjectsRunEmpty)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    h.set_var(12, 1, 5);
    const QString foreign = write_project(h.dir.path(), {{12, QStringLiteral("A")}}, QStringLiteral("X"), QStringLiteral("KVX_"),
                                          QStringLiteral("foreign.KVL"));
    struct {
        const char* what;
        QString path;
    } cases[] = {{"missing", h.file(QStringLiteral("nothing.KVL"))},
                 {"foreign tag", foreign},
                 {"only deleted", QString()}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(h.load_default());
        if (c.path.isEmpty())
            c.path = write_project(h.dir.path(), {{3, QStringLiteral("gone"), true}}, QStringLiteral("Empty"),
                                   QStringLiteral("KVL_"), QStringLiteral("empty.KVL"));
        h.interp.request_project_load(c.path);
        EXPECT_FALSE(h.interp.Server_Projekt_laden(c.path));
        EXPECT_EQ(h.interp.system_count(), 0);
        EXPECT_TRUE(h.interp.project_name().isEmpty());
        EXPECT_TRUE(h.state.Server_Projekt_Pfad.isEmpty());
        EXPECT_TRUE(h.state.Server_Projekt_Datei.isEmpty());
        EXPECT_EQ(h.state.Server_Variablen.size(), 2u); // n = 1 with an empty list
        EXPECT_TRUE(h.send("GETVAR [12] VAR=1\r\n").isEmpty());
    }
}

TEST(Macros, RowsAreQueuedAndRunOnePerReceiveTick)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    // the studio writes lower-case endings; the row with length 1 is skipped
    MAC_Header head;
    head.Name = QStringLiteral("Evening");
    std::vector<MAC_Zeile> rows = {MAC_Zeile::make("a", "SETVAR [12] VAR=1 VAL=4~"), MAC_Zeile::make("b", "X"),
                                   MAC_Zeile::make("c", "GETVAR [12] VAR=1~GETVAR [20] VAR=1~"),
                                   MAC_Zeile::make("d", "HALLO")};
    ASSERT_TRUE(write_macro_file(h.file("12_3.mac"), head, rows));

    EXPECT_EQ(h.send1("MACRO [12] 3~"), "O\r\n");
    EXPECT_EQ(h.protocol, (QList<QPair<QByteArray, int>>{{">>> MACRO [12] 3\r\n", -1},
                                                         {"          (Macro-Name=Evening)", 0},
                                                         {"          SETVAR [12] VAR=1 VAL=4~", 0},
                                                         {"          GETVAR [12] VAR=1~GETVAR [20] VAR=1~", 0},
                                                         {"          HALLO", 0}}));
    EXPECT_EQ(h.var(12, 1), 0);
    EXPECT_EQ(h.interp.receive_queue_count(), 4);
    h.replies.clear();
    h.interp.process_next_line();
    EXPECT_EQ(h.var(12, 1), 4);
    EXPECT_EQ(h.replies, QList<QByteArray>{"O\r\n"});
    EXPECT_EQ(h.drain(), (QList<QByteArray>{"[12] VAR=1 VALUE=4\r\n", "[20] VAR=1 VALUE=0\r\n",
                                            "[0].HALLO.BACK.from.virtual KVLServer\r\n"}));
}

TEST(Macros, ThroughAVariableAndMissingOrForeignFiles)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    write_macro(h.file("20_5.MAC"), QStringLiteral("  Five  "), {QStringLiteral("SETVAR [20] VAR=2 VAL=1~")});
    write_macro(h.file("20_6.MAC"), QStringLiteral("Input"), {QStringLiteral("SETVAR [20] VAR=2 VAL=1~")},
                QStringLiteral("IMAC"));
    h.set_var(20, 9, 5);
    EXPECT_EQ(h.send1("MACRO_VV [20] 9~"), "O\r\n");
    EXPECT_EQ(h.protocol[1].first, "          (Macro-Name=Five)");
    h.drain();
    EXPECT_EQ(h.var(20, 2), 1);

    EXPECT_EQ(h.send1("MACRO [20] 6~"), "O\r\n");
    EXPECT_EQ(h.protocol[1], (QPair<QByteArray, int>{"          (no macro)", 0}));
    EXPECT_EQ(h.send1("MACRO [12] 9~"), "O\r\n");
    EXPECT_EQ(h.protocol[1], (QPair<QByteArray, int>{"          (no macro)", -1}));
    EXPECT_TRUE(h.interp.receive_queue_empty());
    // "PATH=" with an empty folder: no file is found
    h.interp.set_project_path(QString());
    EXPECT_EQ(h.send1("MACRO [20] 5~"), "O\r\n");
    EXPECT_EQ(h.protocol[1].first, "          (no macro)");
}

TEST(Emails, NamedInTheProtocolNeverSent)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    EmailFileContent mail;
    mail.name = QStringLiteral("Alarm");
    mail.server = QStringLiteral("smtp.example.org");
    mail.date = QStringLiteral("01.02.2024");
    mail.text = QStringLiteral("Window open");
    ASSERT_TRUE(write_email_file(h.file("12_2.cml"), mail));
    EXPECT_EQ(h.send1("SENDEMAIL [12] 2~"), "O\r\n");
    EXPECT_EQ(h.protocol, (QList<QPair<QByteArray, int>>{{">>> SENDEMAIL [12] 2\r\n", -1}, {"          (Email-Name=Alarm)", 0}}));
    EXPECT_TRUE(h.interp.receive_queue_empty());

    h.set_var(12, 1, 2);
    EXPECT_EQ(h.send1("SENDEMAIL_VV [12] 1~"), "O\r\n");
    EXPECT_EQ(h.protocol[1].first, "          (Email-Name=Alarm)");

    ASSERT_TRUE(test::write_file_bytes(h.file("12_4.CML"), QByteArray(121 * 12, ' ')));
    EXPECT_EQ(h.send1("SENDEMAIL [12] 4~"), "O\r\n");
    EXPECT_EQ(h.protocol[1], (QPair<QByteArray, int>{"          (no email)", 0}));
    EXPECT_EQ(h.send1("SENDEMAIL [12] 8~"), "O\r\n");
    EXPECT_EQ(h.protocol[1], (QPair<QByteArray, int>{"          (no email)", -1}));
}

// A sparse project file of a terabyte: read whole it would take the machine's memory and
// the server would serve nobody. It is refused by its size, and the protocol says why.
TEST(HostileFiles, AProjectFilePastTheFormatsLimitIsRefusedUnread)
{
    ServerHarness h;
    ASSERT_TRUE(h.load_default());
    const QString path = write_project(h.dir.path(), {{12, QStringLiteral("A")}}, QStringLiteral("Huge"),
                                       QStringLiteral("KVL_"), QStringLiteral("huge.KVL"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(qint64(1) << 40));
    }
    EXPECT_EQ(read_project_file(path).status, ProjectLoadStatus::TooBig);
    h.protocol.clear();
    h.interp.request_project_load(path);
    EXPECT_FALSE(h.interp.Server_Projekt_laden(path));
    EXPECT_EQ(h.interp.system_count(), 0);
    ASSERT_EQ(h.protocol.size(), 1);
    EXPECT_TRUE(h.protocol[0].first.contains("huge.KVL: ist zu gro")) << h.protocol[0].first.toStdString();
    // At the limit, header and 32,767 systems, the file loads.
    QList<TestSystem> systems;
    for (int d = 1; d <= int(kMaxRecords); ++d)
        systems.append({d, QStringLiteral("S")});
    const QString full = write_project(h.dir.path(), systems, QStringLiteral("Full"), QStringLiteral("KVL_"),
                                       QStringLiteral("full.KVL"));
    EXPECT_TRUE(h.interp.Server_Projekt_laden(full));
    EXPECT_EQ(h.interp.system_count(), int(kMaxRecords));
}
