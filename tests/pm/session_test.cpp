// The session's screen lock, heard on a private D-Bus daemon that stands in for both buses.

#include "fixture.h"
#include "privatebus.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr ULONG kLocked = WM_USER + 7;
std::vector<ULONG> g_reasons;

MRESULT WatchProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == kLocked) {
        g_reasons.push_back(LONGFROMMP(mp1));
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class SessionLockTest : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        g_reasons.clear();
        window = MakeWindow(WatchProc);
    }
    void TearDown() override {
        WinWatchSessionLock(hab, NULLHANDLE, 0);
        PmTest::TearDown();
    }

    // Gives the signals time to arrive, and then time for anything more.
    void WaitFor(std::size_t count) {
        for (int i = 0; i < 100 && g_reasons.size() < count; ++i) {
            pmtest::RunFor(20);
        }
        pmtest::RunFor(100);
    }

    HWND window = NULLHANDLE;
};

TEST_F(SessionLockTest, TheScreenSaverAndLogindLockOfThisSessionArePosted) {
    // A session id that starts with a digit: its object path escapes it.
    PrivateBus bus("7");
    if (!bus.Started()) {
        GTEST_SKIP() << "a private D-Bus daemon (dbus-daemon, Debian's dbus) could not start";
    }
    ASSERT_TRUE(WinWatchSessionLock(hab, window, kLocked));
    pmtest::RunFor(100);

    ASSERT_TRUE(bus.Signal("/org/freedesktop/ScreenSaver",
                           "org.freedesktop.ScreenSaver.ActiveChanged", "boolean:false"));
    ASSERT_TRUE(bus.Signal("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver.ActiveChanged",
                           "boolean:true"));
    WaitFor(1);
    EXPECT_EQ(g_reasons, std::vector<ULONG>{SLN_SCREENSAVER}) << "only the saver becoming active";

    g_reasons.clear();
    ASSERT_TRUE(
        bus.Signal("/org/freedesktop/login1/session/_38", "org.freedesktop.login1.Session.Lock"));
    ASSERT_TRUE(
        bus.Signal("/org/freedesktop/login1/session/_37", "org.freedesktop.login1.Session.Unlock"));
    ASSERT_TRUE(
        bus.Signal("/org/freedesktop/login1/session/_37", "org.freedesktop.login1.Session.Lock"));
    WaitFor(1);
    EXPECT_EQ(g_reasons, std::vector<ULONG>{SLN_LOGIND}) << "only this session's Lock";

    g_reasons.clear();
    ASSERT_TRUE(WinWatchSessionLock(hab, NULLHANDLE, 0));
    ASSERT_TRUE(
        bus.Signal("/ScreenSaver", "org.freedesktop.ScreenSaver.ActiveChanged", "boolean:true"));
    pmtest::RunFor(200);
    EXPECT_TRUE(g_reasons.empty()) << "the watch has ended";
}

TEST_F(SessionLockTest, NoBusToReachIsNoError) {
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string saved = session != nullptr ? session : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-bus", 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/corvane-system-bus", 1);
    EXPECT_FALSE(WinWatchSessionLock(hab, window, kLocked));
    pmtest::RunFor(50);
    EXPECT_TRUE(g_reasons.empty());
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (session != nullptr) {
        setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

} // namespace
