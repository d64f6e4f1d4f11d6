// The page dialog's ok keeps every stored value whose field the user left as it was shown,
// also values the field cannot show; an edited field is stored.
#include "designer/properties/page_properties.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kvl;

namespace {

// A page whose stored values no field shows as they are.
SEITE_Typ odd_page(const QString& kind)
{
    // With 15 units per pixel 1510, 9007 and 12011 are no whole pixels: 9007 shows as 600 at best,
    // and 600 * 15 is 9000. Writing the shown text back would therefore change the record.
    SEITE_Typ p = SEITE_Typ::created(4, kind, QStringLiteral("Küche"), -28800, 1510, 9007, 12011, 0);
    p.BackColor = -2147483633.f; // a system colour: shown black
    p.Display = 3;
    // Bound is neither of the two values a choice stores, and the time is negative; both would be
    // lost if ok stored what the controls show.
    p.Bound = 2;
    p.PopupTime = -5;
    return p;
}

// Compares the written records, so a difference in any stored field counts, also in one the dialog
// does not show.
bool same_fields(const SEITE_Typ& a, const SEITE_Typ& b)
{
    return a.write() == b.write();
}

} // namespace

TEST(UserMeetsPageFields, UntouchedFieldsKeepTheStoredValues)
{
    for (const char* kind : {"PA", "PP"}) {
        SCOPED_TRACE(kind);
        const bool popup = QLatin1String(kind) == QLatin1String("PP");
        const SEITE_Typ stored = odd_page(QLatin1String(kind));
        const PageFields shown = page_fields(stored, 15, 15);
        SEITE_Typ p = stored;
        // The same fields are passed as the user's input and as what was shown. Nothing differs,
        // so nothing may be taken over.
        take_page_fields(p, shown, popup, 15, 15, shown);
        if (popup) {
            EXPECT_EQ(p.Display, 0); // every popup is "Touchpanel"
            // The one permitted change, 3 to 0, is undone so that the comparison below covers the
            // rest of the record.
            p.Display = stored.Display;
        }
        EXPECT_TRUE(same_fields(p, stored));
    }
}

TEST(UserMeetsPageFields, EachEditedFieldIsStoredAndOnlyThatOne)
{
    const SEITE_Typ stored = odd_page(QStringLiteral("PP"));
    const PageFields shown = page_fields(stored, 15, 15);
    // Each case edits one field and checks its stored form: pixels times 15 (10 gives 150), the
    // name trimmed, and red as 255 in the lowest byte.
    const struct {
        const char* what;
        std::function<void(PageFields&)> edit;
        std::function<bool(const SEITE_Typ&)> stored_ok;
    } cases[] = {
        {"name", [](PageFields& f) { f.name = QStringLiteral(" Bad "); }, [](const SEITE_Typ& p) { return p.Name == QStringLiteral("Bad"); }},
        {"width", [](PageFields& f) { f.width = QStringLiteral("10"); }, [](const SEITE_Typ& p) { return p.Width == 150.f; }},
        {"height", [](PageFields& f) { f.height = QStringLiteral("11"); }, [](const SEITE_Typ& p) { return p.Height == 165.f; }},
        {"left", [](PageFields& f) { f.left = QStringLiteral("12"); }, [](const SEITE_Typ& p) { return p.Left == 180.f; }},
        {"top", [](PageFields& f) { f.top = QStringLiteral("13"); }, [](const SEITE_Typ& p) { return p.Top == 195.f; }},
        {"colour", [](PageFields& f) { f.colour = QColor(255, 0, 0); }, [](const SEITE_Typ& p) { return p.BackColor == 255.f; }},
        {"bound", [](PageFields& f) { f.bound = true; }, [](const SEITE_Typ& p) { return p.Bound == 1; }},
        {"popup time", [](PageFields& f) { f.popup_time = QStringLiteral("25"); }, [](const SEITE_Typ& p) { return p.PopupTime == 25; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fields and record start afresh from the untouched values, so no case sees the edit of
        // the one before.
        PageFields f = shown;
        c.edit(f);
        SEITE_Typ p = stored;
        take_page_fields(p, f, true, 15, 15, shown);
        EXPECT_TRUE(c.stored_ok(p));
        // Display is left out of the count: it goes from 3 to 0 for a popup whichever field was
        // edited.
        const int changed = int(p.Name != stored.Name) + int(p.Width != stored.Width) + int(p.Height != stored.Height) +
                            int(p.Left != stored.Left) + int(p.Top != stored.Top) +
                            int(p.BackColor != stored.BackColor) + int(p.Bound != stored.Bound) +
                            int(p.PopupTime != stored.PopupTime);
        EXPECT_EQ(changed, 1);
        // Every other byte as stored (a popup's display is always 0).
        EXPECT_EQ(p.Display, 0);
        // Puts the counted fields and Display back; if the bytes then still differ, ok changed
        // something that the count does not cover.
        SEITE_Typ back = p;
        back.Name = stored.Name;
        back.Width = stored.Width;
        back.Height = stored.Height;
        back.Left = stored.Left;
        back.Top = stored.Top;
        back.BackColor = stored.BackColor;
        back.Bound = stored.Bound;
        back.PopupTime = stored.PopupTime;
        back.Display = stored.Display;
        EXPECT_TRUE(same_fields(back, stored));
    }
    // A standard page's display style, edited and not.
    SEITE_Typ page = odd_page(QStringLiteral("PA"));
    PageFields f = page_fields(page, 15, 15);
    // A copy from before the edit: the difference between the two is what marks the style as
    // changed by the user.
    const PageFields as_shown = f;
    f.windows_style = true;
    take_page_fields(page, f, false, 15, 15, as_shown);
    // The edited style replaces the odd 3 by -1, the value for the Windows style.
    EXPECT_EQ(page.Display, -1);
    EXPECT_EQ(page.Bound, 2); // not a popup: the popup fields stay
    EXPECT_EQ(page.PopupTime, -5);
}
