// What a user of the designer meets in the property dialogs and the button kit: position and
// size fields that show, take and refuse whole values, and the kit inside a small main window.
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "testing/window_walk.h"
#include "designer/core/main_window_rules.h"
#include "designer/core/ui/designer_main_window.h"
#include "designer/properties/ui/button_kit_window.h"
#include "designer/properties/ui/button_properties_dialog.h"
#include "designer/properties/ui/designer_options_dialog.h"
#include "designer/properties/ui/page_properties_dialog.h"
#include "designer/properties/ui/popup_position_dialog.h"
#include "designer/properties/ui/project_properties_dialog.h"
#include "designer/properties/ui/property_dialogs.h"
#include "designer/properties/ui/slider_properties_dialog.h"
#include "pandrel_fixture.h"

using namespace kvl;
using kvl::test::on_next_modal;
using kvl::test::wait_until;

namespace {

class UserMeetsFields : public kvl::test::PandrelAssembled { };

} // namespace

namespace {

// Types `keys` over the whole text of a field; returns what it shows then.
QString typed(QLineEdit* f, const QString& keys)
{
    f->setFocus();
    f->selectAll();
    QTest::keyClicks(f, keys);
    return f->text();
}

// A position field takes a minus and refuses a value past 9999 either way; a size field takes
// digits only and refuses a value past 9999; neither takes a fifth digit, not even a leading zero.
void check_typing(QLineEdit* f, bool position)
{
    const struct {
        const char* keys;
        const char* position;
        const char* size;
    } cases[] = {
        {"-1920", "-1920", "1920"},   // a minus only where the value can be negative
        {"-9999", "-9999", "9999"},   // the last value either way
        {"-10000", "-1000", "1000"},  // the first past it: the last key is refused
        {"9999", "9999", "9999"},
        {"10000", "1000", "1000"},
        {"00001", "0000", "0000"},    // four digits at most, also with leading zeros
        {"-00001", "-0000", "0000"},
        {"12a-3", "123", "123"},      // other characters are dropped
        {"\b", "", ""},              // emptied
    };
    for (const auto& c : cases)
        EXPECT_EQ(typed(f, QString::fromLatin1(c.keys)), QString::fromLatin1(position ? c.position : c.size))
            << c.keys << (position ? " in a position field" : " in a size field");
}

} // namespace

// Every position and size field of the designer's dialogs: what can be negative takes a minus,
// a value past what the records hold (9999 pixels) is refused as it is typed.
TEST_F(UserMeetsFields, PositionAndSizeFieldsTakeAMinusAndRefuseWhatTheyCannotHold)
{
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    PandrelState& st = program->state();
    const qint32 page_id = st.PROJEKT_Daten.StartPage;
    SEITE_Typ popup = SEITE_Typ::created(0, QStringLiteral("PP"), QStringLiteral("Fenster"), 0, 0, 3000, 4500, 0);
    ASSERT_TRUE(st.Dateien.append_page(popup));
    REGLER_Typ slider = REGLER_Typ::created(0, qint16(page_id), QStringLiteral("V"), QStringLiteral("Regler"), 0, 0);
    ASSERT_TRUE(st.Dateien.append_slider(slider));
    TASTE_Typ button = TASTE_Typ::created(0, page_id, QStringLiteral("Taste"), 0, 0);
    ASSERT_TRUE(st.Dateien.append_button(button));

    // Each dialog: how it opens, and its fields (width, height, left, top).
    using Fields = std::array<QLineEdit*, 4>;
    const auto check = [&](const char* name, auto* type_tag, const std::function<void()>& open,
                           const std::function<Fields(QDialog*)>& fields) {
        SCOPED_TRACE(name);
        using Dialog = std::remove_pointer_t<decltype(type_tag)>;
        bool shown = false;
        on_next_modal<Dialog>(
            [&](Dialog* d) {
                const Fields f = fields(d);
                for (int i = 0; i < 4; ++i)
                    check_typing(f[size_t(i)], i >= 2);
                d->reject();
            },
            &shown);
        open();
        EXPECT_TRUE(shown);
    };
    PropertyDialogs& p = program->properties();
    check("page", static_cast<Design_Page_Eigenschaften*>(nullptr),
          [&] { p.page_properties(QStringLiteral("PA%1").arg(page_id)); },
          [](QDialog* d) {
              auto* x = static_cast<Design_Page_Eigenschaften*>(d);
              return Fields{x->Resolution(0), x->Resolution(1), x->Resolution(2), x->Resolution(3)};
          });
    check("button", static_cast<Design_Button_Eigenschaften*>(nullptr), [&] { p.button_properties(button.ID); },
          [](QDialog* d) {
              auto* x = static_cast<Design_Button_Eigenschaften*>(d);
              return Fields{x->Resolution(0), x->Resolution(1), x->Resolution(2), x->Resolution(3)};
          });
    check("slider", static_cast<Design_Leveler_Eigenschaften*>(nullptr), [&] { p.slider_properties(slider.ID); },
          [](QDialog* d) {
              auto* x = static_cast<Design_Leveler_Eigenschaften*>(d);
              return Fields{x->Resolution(0), x->Resolution(1), x->Resolution(2), x->Resolution(3)};
          });
    check("project", static_cast<Design_Projekt_Eigenschaften*>(nullptr), [&] { p.project_properties(); },
          [](QDialog* d) {
              auto* x = static_cast<Design_Projekt_Eigenschaften*>(d);
              return Fields{x->Resolution(0), x->Resolution(1), x->Resolution(2), x->Resolution(3)};
          });
    check("options", static_cast<Design_Progr_Optionen*>(nullptr), [&] { p.program_options(); },
          [](QDialog* d) {
              auto* x = static_cast<Design_Progr_Optionen*>(d);
              return Fields{x->Resolution(0), x->Resolution(1), x->Resolution(2), x->Resolution(3)};
          });
    check("popup position", static_cast<Design_Popup_Position*>(nullptr),
          [&] { p.popup_position(QStringLiteral("PP%1").arg(popup.ID)); },
          [](QDialog* d) {
              auto* x = static_cast<Design_Popup_Position*>(d);
              return Fields{x->Pos_Width_txt(), x->Pos_Height_txt(), x->Pos_Left_txt(), x->Pos_Top_txt()};
          });
}

// The button kit from the tool bar of an 800 x 600 main window opens inside it: its frame's
// left and top edges lie in the window's work area.
TEST_F(UserMeetsFields, TheButtonKitOpensInsideASmallMainWindow)
{
    if (!test::on_given_screen())
        GTEST_SKIP() << "runs on a screen that holds an 800 x 600 frame (see the screen test below)";
    const QString panel = copy_demo();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_TRUE(start({panel}));
    pandrel::MDIForm1& main = program->frame();
    main.showNormal();
    main.resize(800, 600);
    ASSERT_TRUE(wait_until([&] { return main.size() == QSize(800, 600); }));
    main.run(DesignerCommand::Baukasten);
    Design_Button_Baukasten* kit = program->properties().button_kit();
    ASSERT_TRUE(kit);
    auto* sub = qobject_cast<QMdiSubWindow*>(kit->parentWidget());
    ASSERT_TRUE(sub);
    ASSERT_TRUE(wait_until([sub] { return sub->isVisible(); }));
    const QRect area = main.mdi_area()->viewport()->rect();
    const QRect frame = sub->geometry();
    EXPECT_TRUE(area.contains(frame.topLeft())) << frame.x() << "," << frame.y();
    EXPECT_GE(frame.left(), 0);
    EXPECT_GE(frame.top(), 0);
}
