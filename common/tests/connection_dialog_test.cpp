/*
 * Drives a connection dialog through a small subclass: one test records the on/off calls its
 * callback gets, the other checks the options' numbers and the parity letter read from the chosen
 * entry.
 */
#include "common/ui/connection_dialog.h"
#include "testing/test_support.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

using namespace kvl;

namespace {

// A connection dialog with one option of its own under number 0.
class Dialog : public ConnectionDialog {
public:
    // `told` must outlive the dialog, since destroying a shown dialog still appends to it.
    explicit Dialog(std::vector<bool>* told)
        : ConnectionDialog([told](bool on) { told->push_back(on); }, nullptr)
    {
        extra = new QRadioButton(QStringLiteral("extra"), this);
        c_.options->addButton(extra, 0);
        add_buttons();
        Parity()->addItems(parity_entries());
        // Filling an empty combo box selects its first entry; -1 takes that back, so no parity is
        // chosen at the start.
        Parity()->setCurrentIndex(-1);
    }
    using ConnectionDialog::chosen_parity;
    QRadioButton* extra = nullptr;
};

TEST(ConnectionDialogConventions, TheLinkIsToldWhenTheDialogShowsHidesAndGoes)
{
    std::vector<bool> told;
    auto d = std::make_unique<Dialog>(&told);
    d->show();
    ASSERT_TRUE(test::wait_until([&] { return d->isVisible(); }));
    d->hide();
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    d->show();
    // Destroyed while still shown, with no hide() before: the closing false must come all the
    // same, making the fourth entry.
    d.reset();
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));
}

TEST(ConnectionDialogConventions, OptionsByNumberAndTheParityLetterOfTheChosenEntry)
{
    std::vector<bool> told;
    Dialog d(&told);
    EXPECT_EQ(d.COM_Sel(0), d.extra);
    EXPECT_EQ(d.COM_Sel(1)->text(), QStringLiteral("RS-232 Verbindung"));
    EXPECT_EQ(d.COM_Sel(2)->text(), QStringLiteral("TCP/IP Verbindung"));
    d.COM_Sel(0)->setChecked(true);
    EXPECT_FALSE(d.COM_Sel(1)->isChecked() || d.COM_Sel(2)->isChecked());

    const struct {
        int index;
        QString letter;
    } cases[] = {{-1, {}}, {0, QStringLiteral("N")}, {1, QStringLiteral("E")}, {2, QStringLiteral("O")}};
    // Index -1 expects an empty letter; index 1, for example, gives "E".
    for (const auto& c : cases) {
        d.Parity()->setCurrentIndex(c.index);
        EXPECT_EQ(d.chosen_parity(), c.letter) << c.index;
    }
}

} // namespace
