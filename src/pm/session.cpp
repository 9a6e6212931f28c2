// The session's screen lock, heard on D-Bus.

#include "pm/session.h"

#include "pm/detail/state.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace pm::detail {

namespace {

// Turns lock signals from the desktop's screen savers and from logind into a message posted to one
// window. WinWatchSessionLock keeps at most one watch in g_watch; the watch opens two D-Bus
// connections of its own, subscribes while it is constructed, and its slots post the caller's
// message with the SLN_ reason in mp1. The connection names are fixed and the destructor closes
// them by name, so an old watch has to be gone before its successor is built. EndSessionLockWatch
// drops the watch without needing an anchor block.
constexpr const char* kSessionConnection = "corvane-session-lock";
constexpr const char* kSystemConnection = "corvane-system-lock";
constexpr const char* kSystemSocket = "unix:path=/run/dbus/system_bus_socket";
constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kSessionPrefix = "/org/freedesktop/login1/session/";

// The screen savers' interfaces: the common one and the desktops' own, all with
// ActiveChanged(bool).
constexpr const char* kScreenSavers[] = {
    "org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver", "org.mate.ScreenSaver",
    "org.cinnamon.ScreenSaver",    "org.xfce.ScreenSaver",
};

// logind's object path of a session id: every byte outside [A-Za-z0-9], and a leading digit,
// as "_" and two hex digits.
QString SessionPath(const QByteArray& id) {
    QString path = QString::fromLatin1(kSessionPrefix);
    for (int i = 0; i < id.size(); ++i) {
        const auto c = static_cast<unsigned char>(id[i]);
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || (digit && i > 0)) {
            path += QLatin1Char(static_cast<char>(c));
        } else {
            // Id "2" gives "_32", since a path element may not start with a digit; "c1" stays "c1"
            // and "c-1" becomes "c_2d1".
            path += QStringLiteral("_%1").arg(c, 2, 16, QLatin1Char('0'));
        }
    }
    return path;
}

// A variable that is set but empty counts as unset: the fallback is used, or an empty string when
// there is none.
QString Environment(const char* name, const char* fallback = nullptr) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
        return QString::fromLocal8Bit(value);
    }
    return fallback != nullptr ? QString::fromLatin1(fallback) : QString();
}

} // namespace

class SessionLockWatch : public QObject {
    Q_OBJECT
public:
    SessionLockWatch(HWND hwnd, ULONG msg) : hwnd_(hwnd), msg_(msg) {
        const QString session = Environment("DBUS_SESSION_BUS_ADDRESS");
        // The session bus has no fallback address. Without the variable the screen savers are
        // skipped, and the system bus alone can still make the watch count as connected.
        if (!session.isEmpty()) {
            QDBusConnection bus = QDBusConnection::connectToBus(session, kSessionConnection);
            if (bus.isConnected()) {
                connected_ = true;
                for (const char* iface : kScreenSavers) {
                    // Empty service and path match any sender and object, so a screen saver that
                    // starts later is heard too.
                    bus.connect(QString(), QString(), QString::fromLatin1(iface),
                                QStringLiteral("ActiveChanged"), this,
                                SLOT(ScreenSaverChanged(bool)));
                }
            }
        }
        QDBusConnection system = QDBusConnection::connectToBus(
            Environment("DBUS_SYSTEM_BUS_ADDRESS", kSystemSocket), kSystemConnection);
        if (system.isConnected()) {
            connected_ = true;
            WatchLogind(system);
        }
    }

    ~SessionLockWatch() override {
        // Qt keeps a named connection open until it is closed by name. Left open, it would be
        // handed back by the next connectToBus of that name, even if the address in the
        // environment had changed.
        QDBusConnection::disconnectFromBus(kSessionConnection);
        QDBusConnection::disconnectFromBus(kSystemConnection);
    }

    SessionLockWatch(const SessionLockWatch&) = delete;
    SessionLockWatch& operator=(const SessionLockWatch&) = delete;

    bool Connected() const { return connected_; }

private Q_SLOTS:
    void ScreenSaverChanged(bool active) {
        if (active) {
            Post(SLN_SCREENSAVER);
        }
    }

    void SessionLocked() { Post(SLN_LOGIND); }

private:
    // Posted and not sent, so the D-Bus delivery returns at once. One lock may be announced by
    // several signals; they are not merged, and the window then gets a message for each.
    void Post(ULONG reason) { WinPostMsg(hwnd_, msg_, MPFROMLONG(reason), MPVOID); }

    // The session's object: from its id in the environment, else asked of logind without
    // waiting for the answer.
    void WatchLogind(const QDBusConnection& system) {
        const QByteArray id = qgetenv("XDG_SESSION_ID");
        if (!id.isEmpty()) {
            ConnectLock(system, SessionPath(id));
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kLogind), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"));
        call << static_cast<quint32>(getpid());
        // The watcher is a child of the watch: if the watch goes before the answer or the 5000 ms
        // timeout, the callback goes with it.
        auto* watcher = new QDBusPendingCallWatcher(system.asyncCall(call, 5000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, system](QDBusPendingCallWatcher* done) {
                    const QDBusPendingReply<QDBusObjectPath> reply = *done;
                    if (!reply.isError()) {
                        ConnectLock(system, reply.value().path());
                    }
                    done->deleteLater();
                });
    }

    // Any sender: a stray Lock can only lock Corvane, which costs the user a pass phrase.
    void ConnectLock(QDBusConnection system, const QString& path) {
        system.connect(QString(), path, QStringLiteral("org.freedesktop.login1.Session"),
                       QStringLiteral("Lock"), this, SLOT(SessionLocked()));
    }

    HWND hwnd_;
    ULONG msg_;
    // Tells that a bus was reached, not that a screen saver or a session object was found on it.
    bool connected_ = false;
};

namespace {
std::unique_ptr<SessionLockWatch> g_watch;
} // namespace

void EndSessionLockWatch() {
    g_watch.reset();
}

} // namespace pm::detail

using namespace pm::detail;

BOOL WinWatchSessionLock(HAB hab, HWND hwnd, ULONG msg) {
    // Tested before the reset below, so a call with a foreign anchor block leaves the running
    // watch alone.
    if (hab == NULLHANDLE || hab != g.hab) {
        return FALSE;
    }
    // Must come before make_unique below. Assigning over a living watch would build the new one
    // first, and the old one's destructor would then close the connections of the same names. It
    // also means that a call failing further down has already ended the previous watch.
    g_watch.reset();
    if (hwnd == NULLHANDLE) {
        return TRUE;
    }
    if (WinQueryAnchorBlock(hwnd) != hab) {
        return FALSE;
    }
    g_watch = std::make_unique<SessionLockWatch>(hwnd, msg);
    if (!g_watch->Connected()) {
        g_watch.reset();
        return FALSE;
    }
    return TRUE;
}

#include "session.moc"
