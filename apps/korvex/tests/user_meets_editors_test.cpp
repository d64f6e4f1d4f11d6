// The studio's table and event editors as a user meets them: the question before closing comes
// only after a change.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "apps/korvex/tests/korvex_fixture.h"
#include "common/ui/prompt.h"
#include "studio/events/ui/email_form.h"
#include "studio/events/ui/mac_main_form.h"
#include "studio/response_eib/ui/bidi_main_form.h"
#include "studio/response_eib/ui/eib_main_form.h"

using namespace kvl;
using test::on_next_modal;

namespace {

class UserMeetsEditors : public KorvexFixture {
protected:
    // The first system whose properties page offers system macros and e-mails; 0 when none.
    int system_with_properties()
    {
        const int count = int(program->state().projekt.upper());
        w()->Project_Steps_Click(2);
        for (int sys = 1; sys <= count; ++sys) {
            w()->choose_system(1, sys);
            if (w()->PROPERTY_Neu(0)->isVisible() && w()->PROPERTY_Neu(0)->isEnabled() &&
                w()->PROPERTY_Neu(1)->isVisible() && w()->PROPERTY_Neu(1)->isEnabled())
                return sys;
        }
        return 0;
    }
    // The "Neu" button of the first port of `kind` of any system (ports page, that system chosen).
    QPushButton* new_port_file(const QString& kind, bool input_view)
    {
        const int count = int(program->state().projekt.upper());
        for (int sys = 1; sys <= count; ++sys)
            if (const int row = port_row(sys, kind, input_view))
                return w()->Port_Neu_Button(row);
        return nullptr;
    }
};

template <class Editor>
QLineEdit* name_field(QWidget* editor)
{
    auto* e = qobject_cast<Editor*>(editor);
    return e ? e->name_box() : nullptr;
}

} // namespace

// Each editor that asks "… Daten geändert", opened as the main window opens it (a new table, a new
// item, the start macro read from its file): closed as it came, or after keys that only move,
// select or copy, it closes without a question (the scripted responder fails on
// any prompt); a letter typed into a field, and closing asks, and "Nein" closes it.
TEST_F(UserMeetsEditors, TheCloseQuestionComesOnlyAfterAChange)
{
    ASSERT_TRUE(start({write_project(folder, catalogue_types(folder.catalogue_file()))}));
    const struct {
        const char* what;
        std::function<QPushButton*()> opener;
        std::function<QLineEdit*(QWidget*)> field;
        QString title;
    } cases[] = {
        {"EIB table, new", [&] { return new_port_file(QStringLiteral("EIB"), false); }, name_field<EIB_MainForm>,
         QStringLiteral("EIB Daten geändert")},
        {"response table, new", [&] { return new_port_file(QStringLiteral("RSC"), true); },
         [](QWidget* e) {
             auto* f = qobject_cast<BIDI_MainForm*>(e);
             return f ? f->maker_box() : nullptr;
         },
         QStringLiteral("BIDI-Daten geändert")},
        {"system macro, new",
         [&] { return system_with_properties() ? w()->PROPERTY_Neu(1) : nullptr; }, name_field<MAC_MainForm>,
         QStringLiteral("Makro Daten geändert")},
        {"start macro, edit",
         [&] { return system_with_properties() ? w()->PROPERTY_StartMacro(0) : nullptr; }, name_field<MAC_MainForm>,
         QStringLiteral("Makro Daten geändert")},
        {"e-mail, new", [&] { return system_with_properties() ? w()->PROPERTY_Neu(0) : nullptr; },
         name_field<email_Form>, QStringLiteral("Email Daten geändert")},
    };
    enum class Round { Untouched, LookedAt, Changed };
    for (const auto& c : cases) {
        for (const Round round : {Round::Untouched, Round::LookedAt, Round::Changed}) {
            const bool change = round == Round::Changed;
            const std::string trace = std::string(c.what) + (round == Round::Untouched  ? ", untouched"
                                                             : round == Round::LookedAt ? ", looked at"
                                                                                        : ", changed");
            QPushButton* opener = c.opener();
            ASSERT_TRUE(opener) << trace;
            auto script = std::make_shared<ScriptedResponder>();
            if (change)
                script->expect_question(QString(), QMessageBox::No);
            ScopedResponder guard(script);
            bool seen = false;
            bool closed = false;
            on_next_modal<QWidget>(
                [&](QWidget* e) {
                    QLineEdit* field = c.field(e);
                    if (!field) {
                        ADD_FAILURE() << trace << ": " << e->metaObject()->className();
                        e->close();
                        return;
                    }
                    field->setFocus();
                    if (round == Round::LookedAt) {
                        // Keys that move, select or copy change nothing.
                        for (const auto& [key, mods] : {std::pair{Qt::Key_Home, Qt::NoModifier},
                                                        {Qt::Key_End, Qt::ShiftModifier},
                                                        {Qt::Key_C, Qt::ControlModifier},
                                                        {Qt::Key_A, Qt::ControlModifier},
                                                        {Qt::Key_PageDown, Qt::NoModifier},
                                                        {Qt::Key_Insert, Qt::NoModifier}})
                            QTest::keyClick(field, key, mods);
                    }
                    if (change)
                        QTest::keyClick(field, Qt::Key_X);
                    closed = e->close();
                },
                &seen);
            opener->click();
            EXPECT_TRUE(seen) << trace << ": no editor";
            EXPECT_TRUE(closed) << trace;
            EXPECT_TRUE(script->all_used()) << trace << ": " << script->unused().toStdString();
            EXPECT_EQ(script->seen().size(), change ? 1 : 0) << trace << ": " << script->seen().value(0).text.toStdString();
            if (change)
                EXPECT_EQ(script->seen().value(0).title, c.title) << trace;
        }
    }
}
