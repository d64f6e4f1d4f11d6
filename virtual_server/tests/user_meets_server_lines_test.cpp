// Over-long lines sent to the tolvane program: dropped alone, the next line answered, the count right.
#include "virtual_server/tests/tolvane_process.h"

#include <QRegularExpression>

namespace kvl::test {
namespace {

const QByteArray kHalloBack = "[0].HALLO.BACK.from.virtual KVLServer";

class UserMeetsServerLines : public TolvaneFixture {
protected:
    // The lines the server's log counts as dropped so far.
    int dropped_in_log()
    {
        static const QRegularExpression rx(QStringLiteral("RX: (\\d+) line\\(s\\) dropped"));
        int sum = 0;
        for (auto it = rx.globalMatch(server_.error_output()); it.hasNext();) sum += it.next().captured(1).toInt();
        return sum;
    }
};

// `blanks` blanks, then "HALLO" CR LF: a line of blanks + 7 characters with its line end.
QByteArray padded_hallo(int blanks)
{
    return QByteArray(blanks, ' ') + "HALLO\r\n";
}

TEST_F(UserMeetsServerLines, AnOverlongLineIsDroppedAloneAndCountedOnce)
{
    start_with_project(1);
    const QByteArray longer(600, 'A');
    struct Case {
        const char* name;
        QList<QByteArray> writes; // each waits until the server has read the one before
        int answers;              // HALLO answered
        int dropped;
    };
    const Case cases[] = {
        {"long line and HALLO in one write", {longer + "\r\nHALLO\r\n"}, 1, 1},
        {"long line and HALLO in two writes", {longer + "\r\n", "HALLO\r\n"}, 1, 1},
        {"long line ended in the second write", {longer, "\r\nHALLO\r\n"}, 1, 1},
        {"long line ended by ~ before HALLO", {longer + "~HALLO~"}, 1, 1},
        {"two long lines, HALLO between", {longer + "\nHALLO\n" + longer + "\nHALLO\n"}, 2, 2},
        // The limit: 512 characters with the line end are taken, 513 are not.
        {"512 characters", {padded_hallo(505) + "HALLO\r\n"}, 2, 0},
        {"513 characters", {padded_hallo(506) + "HALLO\r\n"}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineClient client;
        ASSERT_TRUE(client.connect_served(server_.port()));
        const int before = dropped_in_log();
        for (qsizetype i = 0; i < c.writes.size(); ++i) {
            client.send(c.writes[i]);
            // The long line is counted as soon as the server has read it.
            if (i + 1 < c.writes.size())
                ASSERT_TRUE(wait_until([&] { return dropped_in_log() > before; }, 5000))
                    << server_.error_output().toStdString();
        }
        // A last line shows that everything before it was taken.
        client.send("GETVAR[12]VAR=1\r\n");
        ASSERT_TRUE(wait_until([&] { return client.lines().contains("[12] VAR=1 VALUE=0"); }, 5000))
            << client.lines().join('|').toStdString();
        EXPECT_EQ(client.lines().count(kHalloBack), c.answers) << client.lines().join('|').toStdString();
        EXPECT_EQ(client.lines().size(), c.answers + 1) << client.lines().join('|').toStdString();
        EXPECT_EQ(dropped_in_log() - before, c.dropped) << server_.error_output().toStdString();
    }
}

} // namespace
} // namespace kvl::test
