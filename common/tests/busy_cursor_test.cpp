#include "common/ui/editor_support.h"

#include <QApplication>
#include <QCursor>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

using namespace kvl;

namespace {

Qt::CursorShape shown()
{
    const QCursor* c = QApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

} // namespace

TEST(BusyCursorConventions, ScopeHoldsTheGivenPointerAndGivesItBack)
{
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        BusyCursor busy;
        EXPECT_EQ(shown(), Qt::WaitCursor);
        {
            BusyCursor inner(Qt::BusyCursor);
            EXPECT_EQ(shown(), Qt::BusyCursor);
        }
        EXPECT_EQ(shown(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(BusyCursorConventions, HeldAcrossStepsItIsGivenBackOnceWhateverPathEndsIt)
{
    std::optional<BusyCursor> held;
    held.emplace();
    held.emplace(); // started again: still one pointer
    EXPECT_EQ(shown(), Qt::WaitCursor);
    {
        BusyCursor moved = std::move(*held);
        held.reset(); // the moved-from holder gives nothing back
        EXPECT_EQ(shown(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    held.emplace(Qt::BusyCursor);
    held.reset();
    held.reset(); // a second end gives back nothing more
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(BusyCursorConventions, NestedStartsStackAndUnwindOneByOne)
{
    // As a link's windows keep it: one per open under way.
    std::vector<BusyCursor> stack;
    stack.emplace_back(Qt::BusyCursor);
    stack.emplace_back(Qt::BusyCursor);
    stack.emplace_back(Qt::BusyCursor); // the vector moves its holders when it grows
    stack.pop_back();
    stack.pop_back();
    EXPECT_EQ(shown(), Qt::BusyCursor);
    stack.pop_back();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
