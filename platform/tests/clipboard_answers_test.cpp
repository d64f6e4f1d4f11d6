// What the reader makes of a clipboard owner's answers, as Xlib hands them over: the offered
// formats up to their bound and not one item past the answer, and the pieces of a value that
// continues only at a whole 32-bit unit.
#include <gtest/gtest.h>

#include <vector>

#include "platform/clipboard_answers.h"

using namespace kvl;

namespace {

constexpr quint64 kIncr = 77;
constexpr quint64 kAtom = 4;

PropertyAnswer longs(const std::vector<unsigned long>& items, unsigned long count, unsigned long after = 0)
{
    PropertyAnswer a;
    a.type = kAtom;
    a.item_bits = 32;
    a.count = count;
    a.after = after;
    a.data = reinterpret_cast<const unsigned char*>(items.data());
    return a;
}

} // namespace

TEST(ClipboardAnswersGuards, TheOfferedFormatsAreTheItemsOfTheAnswerUpToTheirBound)
{
    // Behind the told items lies one more, as in a buffer larger than the answer.
    const std::vector<unsigned long> items = {11, 0, 12, 13, 99};
    const struct {
        const char* name;
        PropertyAnswer answer;
        int max;
        QList<quint64> atoms;
        bool too_many;
    } rows[] = {
        {"three items, one of them none", longs(items, 4), 4, {11, 12, 13}, false},
        {"at the bound", longs(items, 3), 3, {11, 12}, false},
        {"one past the bound", longs(items, 4), 3, {}, true},
        {"more behind the answer", longs(items, 4, 8), 10, {}, true},
        {"in increments", [&] { PropertyAnswer a = longs(items, 1); a.type = kIncr; return a; }(), 10, {}, true},
        {"not a list of atoms", [&] { PropertyAnswer a = longs(items, 4); a.item_bits = 8; return a; }(), 10, {}, false},
        {"no data", [&] { PropertyAnswer a = longs(items, 4); a.data = nullptr; return a; }(), 10, {}, false},
        {"nothing offered", longs(items, 0), 10, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const OfferedFormats f = read_offered_formats(row.answer, kIncr, row.max);
        EXPECT_EQ(f.atoms, row.atoms);
        EXPECT_EQ(f.why.contains(QStringLiteral("zu viele Formate")), row.too_many) << f.why.toStdString();
    }
}

TEST(ClipboardAnswersGuards, AValueContinuesOnlyAfterWholeUnits)
{
    ClipboardLimits limits;
    limits.max_bytes = 1000;
    const std::vector<unsigned char> bytes(64, 'x');
    const struct {
        unsigned long count;
        unsigned long after;
        bool refused;
    } rows[] = {{8, 8, false}, {20, 4, false}, {4, 1, false}, {6, 8, true}, {5, 3, true}, {0, 8, true}, {6, 0, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.count << " bytes, " << row.after << " after");
        qint64 taken = 0;
        ClipboardBytes reading(limits, kIncr, [&](const char*, qint64 n) {
            taken += n;
            return QString();
        });
        PropertyAnswer peek;
        peek.type = kAtom;
        peek.item_bits = 8;
        ASSERT_EQ(reading.begin(peek), ClipboardBytes::Next::Read);
        PropertyAnswer a;
        a.type = kAtom;
        a.item_bits = 8;
        a.count = row.count;
        a.after = row.after;
        a.data = bytes.data();
        const ClipboardBytes::Next next = reading.take(a);
        EXPECT_EQ(next == ClipboardBytes::Next::Refused, row.refused);
        EXPECT_EQ(taken, row.refused ? 0 : qint64(row.count));
    }
}

// An owner sending in increments announces the size to come as one 32-bit item: taken up to the
// bound, refused past it; any other announcement tells no size.
TEST(ClipboardAnswersGuards, AnAnnouncedSizeIsTakenOnlyAsOneLongUpToTheBound)
{
    ClipboardLimits limits;
    limits.max_bytes = 5000;
    const std::vector<unsigned long> items = {5000, 5001};
    const struct {
        const char* name;
        PropertyAnswer peek;
        qint64 announced;
        bool refused;
    } rows[] = {
        {"at the bound", longs(items, 1), 5000, false},
        {"one past the bound", [&] { PropertyAnswer a = longs(items, 1); a.data = reinterpret_cast<const unsigned char*>(items.data() + 1); return a; }(), 5001, true},
        {"two items", longs(items, 2), 0, false},
        {"no items", longs(items, 0), 0, false},
        {"no data", [&] { PropertyAnswer a = longs(items, 1); a.data = nullptr; return a; }(), 0, false},
        {"bytes, not a long", [&] { PropertyAnswer a = longs(items, 1); a.item_bits = 8; return a; }(), 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ClipboardBytes reading(limits, kIncr, [](const char*, qint64) { return QString(); });
        PropertyAnswer peek = row.peek;
        peek.type = kIncr;
        const ClipboardBytes::Next next = reading.begin(peek);
        EXPECT_TRUE(reading.incremental());
        EXPECT_EQ(reading.announced(), row.announced);
        EXPECT_EQ(next == ClipboardBytes::Next::Refused, row.refused);
        if (row.refused) {
            EXPECT_TRUE(reading.why().contains(QStringLiteral("zu groß"))) << reading.why().toStdString();
        }
    }
}
