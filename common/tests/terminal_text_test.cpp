#include "common/ui/link_dialog_fields.h"
#include "common/ui/terminal_echo.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// The pane as received text always reached it: the whole text inserted at the end, then cut when
// it went above the limit.
void insert_then_cut(QPlainTextEdit& pane, const QString& text)
{
    QTextCursor c = pane.textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    pane.setTextCursor(c);
    cut_terminal_text(&pane, 6000, 4000);
}

QString pattern(int n, int shift)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + (i + shift) % 26);
    return s;
}

} // namespace

// Received text cut before it reaches the pane shows exactly what inserting it whole and cutting
// afterwards showed, line ends, no-break spaces and chunks of every size across the limit included;
// the pane itself never holds more than 6000 characters.
TEST(HostileFlood, AppendingCutsFirstAndShowsWhatInsertingWholeShowed)
{
    QPlainTextEdit appended, reference;
    qsizetype most = 0;
    QObject::connect(appended.document(), &QTextDocument::contentsChange,
                     [&] { most = qMax(most, qsizetype(appended.document()->characterCount() - 1)); });
    const QString nbsp(QChar::Nbsp);
    const QStringList chunks = {
        QStringLiteral("[0] CLOCK=12:00\r\n"),
        QStringLiteral("half a line "),
        QStringLiteral("ended\r"),
        QStringLiteral("\n[1] lone CR\rand LF\n") + nbsp + QStringLiteral("space\r\n"),
        pattern(3000, 0),
        pattern(2980, 1) + QStringLiteral("\r\n"),
        QStringLiteral("x"), // the 6001st character
        pattern(1999, 2) + QStringLiteral("\r\n"),
        pattern(3999, 3) + nbsp,
        pattern(4000, 4),
        pattern(4001, 5) + QStringLiteral("\r\n\r\n"),
        QStringLiteral("\r\n").repeated(7000), // more received characters than shown ones
        pattern(13000, 6) + nbsp + QStringLiteral("\r"),
        QStringLiteral("y\r\n").repeated(2500),
        pattern(100000, 7),
        QStringLiteral("tail\r\n"),
    };
    for (int i = 0; i < chunks.size(); ++i) {
        append_terminal_text(&appended, chunks[i]);
        insert_then_cut(reference, chunks[i]);
        ASSERT_EQ(appended.toPlainText(), reference.toPlainText()) << "after chunk " << i;
        EXPECT_EQ(appended.textCursor().position(), appended.toPlainText().size()) << "after chunk " << i;
    }
    EXPECT_LE(most, 6000);
}

// Received bytes through the terminals' echo: only the end that can still show is converted, and
// the line-end rules hold across pieces, whatever a piece's size.
TEST(HostileFlood, TheEchoShowsTheEndOfWhatWasReceivedWithItsLineEnds)
{
    using Cr = TerminalEcho::LoneCr;
    struct Case {
        const char* name;
        Cr lone_cr;
        QList<QByteArray> pieces;
        QString shown;
    };
    const QByteArray run = pattern(100000, 0).toLatin1();
    const QList<Case> cases = {
        {"CRs dropped behind the text", Cr::Dropped, {QByteArray("shown") + QByteArray(100000, '\r')}, "shown"},
        {"CR LF split, CRs dropped", Cr::Dropped, {"a\r", "\nb\r\n"}, "a\nb\n"},
        {"CR LF split, one line end", Cr::LineEnd, {"a\r", "\nb\r\n"}, "a\nb\n"},
        {"a lone CR ends a line", Cr::LineEnd, {"lone\rCR\r", "x"}, "lone\nCR\nx"},
        {"CP1252 bytes", Cr::LineEnd, {QByteArray("\x80 \xe4\n", 4)}, QString::fromUtf8("€ ä\n")},
        {"a run without line ends", Cr::LineEnd, {run.left(70000), run.mid(70000)}, QString::fromLatin1(run.right(4000))},
    };
    for (const Case& c : cases) {
        QPlainTextEdit pane;
        TerminalEcho echo(&pane, 6000, 4000, c.lone_cr, 0, nullptr);
        for (const QByteArray& piece : c.pieces)
            echo.add(piece);
        EXPECT_EQ(pane.toPlainText(), c.shown) << c.name;
        EXPECT_EQ(pane.textCursor().position(), pane.toPlainText().size()) << c.name;
        EXPECT_LE(echo.pending().size(), 1) << c.name; // at most a CR waits for what follows it
    }
}
