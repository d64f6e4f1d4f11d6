#include "testing/test_support.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace kvl;

// A command that opens another dialog than the test expects must fail the test at once,
// not leave the dialog open until the test's time runs out.
TEST(OnNextModalConventions, ClosesAModalOfTheWrongTypeAndFails)
{
    QDialog wrong;
    wrong.setModal(true);
    // Should the helper leave the dialog open, this ends it after 5 s and the check below fails.
    QTimer rescue;
    rescue.setSingleShot(true);
    bool rescued = false;
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        rescued = true;
        wrong.done(42);
    });
    rescue.start(5000);
    int result = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            test::on_next_modal<QFileDialog>([](QFileDialog* d) { static_cast<QDialog*>(d)->accept(); });
            result = wrong.exec();
        },
        "found QDialog, closed it");
    EXPECT_FALSE(rescued);
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(OnNextModalConventions, AnswersAModalOfTheExpectedType)
{
    QDialog right;
    bool seen = false;
    test::on_next_modal<QDialog>([](QDialog* d) { d->done(7); }, &seen);
    EXPECT_EQ(right.exec(), 7);
    EXPECT_TRUE(seen);
}
