// The tests that run only inside a session of their own (a private desktop) are not registered
// with CTest: each runs through its session's test, so none may lack one.
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The names of the tests of a suite, or of the parameters of a session's instantiated test.
std::set<std::string> tests_of(const std::string& suite, const std::string& prefix = {})
{
    std::set<std::string> out;
    const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& ts = *all.GetTestSuite(s);
        if (ts.name() != suite)
            continue;
        for (int t = 0; t < ts.total_test_count(); ++t) {
            const std::string name = ts.GetTestInfo(t)->name();
            if (name.rfind(prefix, 0) == 0)
                out.insert(name.substr(prefix.size()));
        }
    }
    return out;
}

} // namespace

TEST(PandrelGuardsInnerSessions, EveryInnerTestRunsInItsSession)
{
    const struct {
        const char* inner;   // the suite whose tests run inside the session
        const char* session; // the instantiated session suite, whose parameters name them
        std::set<std::string> own; // inner tests that a session test of their own runs
    } sessions[] = {
        {"DesktopWindows", "UserMeetsDesktopWindowSessions/UserMeetsDesktopWindows", {}},
        {"DesktopSession", "UserMeetsDesktopSessions/UserMeetsDesktop", {}},
        {"ClipboardSessions", "HostileClipboardSessions/HostileClipboard", {"ZwAblageFollowsTheDisplayShownOn"}},
    };
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.inner);
        const std::set<std::string> inner = tests_of(s.inner);
        EXPECT_FALSE(inner.empty());
        std::set<std::string> run = tests_of(s.session, "OnAPrivateDesktop/");
        for (const std::string& own : s.own)
            if (inner.count(own))
                run.insert(own);
        EXPECT_EQ(run, inner);
    }
}
