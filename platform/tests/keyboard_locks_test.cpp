// The lock keys as an X server holds them, read from a private Xvfb.
#include "platform/keyboard_locks.h"
#include "testing/test_support.h"

#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

#ifdef KVL_HAVE_XKB
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

using namespace kvl;

namespace {

// An Xvfb on a display number of its own choosing.
class PrivateXServer {
public:
    PrivateXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::SeparateChannels);
        process_->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("320x240x24")});
        test::wait_until([&] { return process_->canReadLine() || process_->state() == QProcess::NotRunning; }, 10000);
        if (process_->canReadLine())
            name_ = ":" + process_->readLine().trimmed();
    }
    ~PrivateXServer()
    {
        if (process_)
            test::stop_program(*process_);
    }
    bool found() const { return process_ != nullptr; }
    QByteArray name() const { return name_; }

private:
    std::unique_ptr<QProcess> process_;
    QByteArray name_;
};

} // namespace

TEST(AssembledLockKeys, AreReadFromTheXServerAsTheyAreLocked)
{
#ifndef KVL_HAVE_XKB
    GTEST_SKIP() << "built without the X keyboard extension";
#else
    PrivateXServer x;
    if (!x.found())
        GTEST_SKIP() << "no Xvfb";
    ASSERT_FALSE(x.name().isEmpty()) << "Xvfb did not tell its display";
    Display* d = XOpenDisplay(x.name().constData());
    ASSERT_NE(d, nullptr);
    const unsigned num = XkbKeysymToModifiers(d, XK_Num_Lock);
    ASSERT_NE(num, 0u);
    const struct {
        bool num, caps;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        const unsigned values = (c.num ? num : 0u) | (c.caps ? unsigned(LockMask) : 0u);
        ASSERT_TRUE(XkbLockModifiers(d, XkbUseCoreKbd, num | LockMask, values));
        XSync(d, False);
        const std::optional<LockKeys> keys = x11_lock_keys(x.name());
        ASSERT_TRUE(keys.has_value());
        EXPECT_EQ(*keys, (LockKeys{c.num, c.caps})) << "num " << c.num << " caps " << c.caps;
    }
    XCloseDisplay(d);
#endif
}

TEST(AssembledLockKeys, NoXServerTellsNothing)
{
    // The tests show their windows offscreen: no platform to ask.
    EXPECT_FALSE(platform_lock_keys().has_value());
    EXPECT_FALSE(x11_lock_keys(QByteArrayLiteral(":4711")).has_value());
}
