// One result type: a value or the reason why there is none.
#include "common/atomic_file.h"
#include "common/result.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// Both returns rely on implicit conversion: a Failure becomes a result with a reason, a plain list
// becomes a result with a value.
Result<QStringList> names(bool ok)
{
    if (!ok)
        return Failure{QStringLiteral("x.dat: zu kurz")};
    return QStringList{QStringLiteral("a"), QStringLiteral("b")};
}

TEST(ResultConventions, AFailureKeepsItsReasonAndHasNoValue)
{
    const Result<QStringList> r = names(false);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.has_value());
    EXPECT_FALSE(bool(r));
    EXPECT_EQ(r.error(), QStringLiteral("x.dat: zu kurz"));
    // Asking a failure for its value throws instead of giving an empty list, so callers test ok()
    // first or use value_or().
    EXPECT_THROW((void)r.value(), std::bad_optional_access);
    EXPECT_EQ(r.value_or(QStringList{QStringLiteral("z")}), QStringList{QStringLiteral("z")});

    const WriteResult w = WriteResult::failure(QStringLiteral("voll"));
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(w.error(), QStringLiteral("voll"));
}

TEST(ResultConventions, ASuccessGivesItsValueAndNoReason)
{
    Result<QStringList> r = names(true);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.error().isEmpty());
    EXPECT_EQ(r->size(), 2);
    EXPECT_EQ((*r)[1], QStringLiteral("b"));
    // Operator -> reaches the stored list itself, not a copy, so the appended "c" shows up in
    // value() and in the comparison.
    r->append(QStringLiteral("c"));
    EXPECT_EQ(r.value().size(), 3);
    EXPECT_TRUE(r == (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // A failure is not equal to an empty list, so "nothing found" and "could not read" stay
    // distinct.
    EXPECT_FALSE(names(false) == QStringList());
    // Moves the list out of the result; r is not read after this.
    const QStringList moved = std::move(r).value();
    EXPECT_EQ(moved.size(), 3);
    EXPECT_TRUE(WriteResult().ok());
}

TEST(ResultConventions, WithReasonAppendsTheReasonOfAnyFailureOnItsOwnLine)
{
    EXPECT_EQ(with_reason(QStringLiteral("Fehler !"), names(false)), QStringLiteral("Fehler !\nx.dat: zu kurz"));
    EXPECT_EQ(with_reason(QStringLiteral("Fehler !"), names(true)), QStringLiteral("Fehler !"));
    // A failure with an empty reason adds nothing, not even the line break.
    EXPECT_EQ(with_reason(QStringLiteral("Fehler !"), WriteResult::failure(QString())), QStringLiteral("Fehler !"));
}

} // namespace
