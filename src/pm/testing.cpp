// The scripted user: input made as the desktop would make it, and answers for modal loops.

#include "pm/testing.h"

#include "pm/container.h"
#include "pm/detail/core.h"
#include "pm/detail/drag.h"
#include "pm/detail/input.h"
#include "pm/detail/menu.h"
#include "pm/detail/paint.h"
#include "pm/detail/parts.h"
#include "pm/detail/script.h"
#include "pm/detail/state.h"
#include "pm/detail/text.h"
#include "pm/drag.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>

using namespace pm::detail;

namespace pmtest {

namespace {

// What the test queued for the modal loops.
struct ScriptedAnswer {
    ModalKind kind = ModalKind::Dialog;
    // The button to press in a message box, or the item to choose in a popup menu.
    ULONG mbid = 0;
    // The three "seen" pointers are optional and borrowed: they are written when the modal loop
    // runs, so what they point at must live until then.
    MessageBoxSeen* seen = nullptr;
    PopupMenuSeen* popupSeen = nullptr;
    FileDialogSeen* fileSeen = nullptr;
    std::function<void(HWND)> dialog;
    std::string fileName; // or the message box's screenshot
    std::string fileType; // the file dialog's filter to choose first, when not empty
    // Read for file dialogs and popup menus; the other kinds ignore it.
    bool cancel = false;
    std::function<void()> track;
};

const char* KindName(ModalKind kind) {
    switch (kind) {
    case ModalKind::MessageBox:
        return "a message box";
    case ModalKind::Dialog:
        return "a dialog";
    case ModalKind::FileDialog:
        return "a file dialog";
    case ModalKind::Menu:
        return "a popup menu";
    case ModalKind::Track:
        // Leaves the switch for the return below, so the function also ends in a return if the
        // value matches no case.
        break;
    }
    return "rectangle tracking";
}

// Declared early because Answer calls them; their bodies need helpers defined further down. The
// unnamed namespaces of one source are a single namespace, so these are the same functions.
std::function<void()> AnswerMessageBoxLoop(const ModalStart& start, ScriptedAnswer a);
std::function<void()> AnswerDialogLoop(const ModalStart& start, ScriptedAnswer a);
std::function<void()> AnswerFileDialogLoop(const ModalStart& start, ScriptedAnswer a);
std::function<void()> AnswerMenuLoop(const ModalStart& start, ScriptedAnswer a);
std::function<void()> AnswerTrackLoop(const ModalStart& start, ScriptedAnswer a);

// The scripted user: the answers queued, and the keys, buttons and pointer it holds, which
// are its own and not the desktop's (a Ctrl+W pressed in one test is no Ctrl-click in the
// next).
class ScriptedUser final : public ScriptHook {
public:
    // Called as a modal loop starts, and returns the function that answers it. The first queued
    // answer of the same kind is taken and others stay: with a dialog and then a message box
    // queued, a starting message box takes the second entry and the dialog's keeps waiting.
    std::function<void()> Answer(const ModalStart& start) override {
        for (auto it = answers.begin(); it != answers.end(); ++it) {
            if (it->kind == start.kind) {
                // Moved out and erased before it is used, so an answer serves one loop, and a
                // script that queues more or opens a nested loop finds the queue in order.
                ScriptedAnswer a = std::move(*it);
                answers.erase(it);
                switch (start.kind) {
                case ModalKind::MessageBox:
                    return AnswerMessageBoxLoop(start, std::move(a));
                case ModalKind::Dialog:
                    return AnswerDialogLoop(start, std::move(a));
                case ModalKind::FileDialog:
                    return AnswerFileDialogLoop(start, std::move(a));
                case ModalKind::Menu:
                    return AnswerMenuLoop(start, std::move(a));
                case ModalKind::Track:
                    return AnswerTrackLoop(start, std::move(a));
                }
            }
        }
        if (report == nullptr) {
            return {}; // a person answers
        }
        // Copies what it needs, since it runs after `start` may be gone. Cancelling the loop lets
        // the test fail with a report instead of hanging.
        return [what = KindName(start.kind), cancel = start.cancel] {
            Unanswered(std::string("no answer was queued for ") + what);
            if (cancel) {
                cancel();
            }
        };
    }
    std::optional<QPoint> Pointer() const override { return pointer; }
    void PointerMoved(const QPoint& global) override {
        // Follows the pointer just when the script has already placed it; until then Pointer()
        // stays empty.
        if (pointer) {
            pointer = global;
        }
    }
    ~ScriptedUser() override {
        // The object is static and ends with the process; the hook must not keep pointing at it. A
        // hook that somebody else installed is left in place.
        if (InstalledScriptHook() == this) {
            SetScriptHook(nullptr);
        }
    }
    // Lets go of what is held but keeps the queued answers, which ClearAnswers drops.
    void Reset() override {
        modifiers = Qt::NoModifier;
        buttons = Qt::NoButton;
        pointer.reset();
    }

    static void Unanswered(const std::string& what);

    // Also the switch between modes: while it is null, a loop without a queued answer is left to a
    // person at the screen.
    void (*report)(const std::string&) = nullptr;
    std::deque<ScriptedAnswer> answers;
    Qt::KeyboardModifiers modifiers; // held while a key with them is pressed
    Qt::MouseButtons buttons;
    std::optional<QPoint> pointer;
};

// Installed with the first thing a test asks of it.
ScriptedUser& User() {
    static ScriptedUser user;
    // Tested at each use, so the hook comes back if something removed or replaced it in between.
    if (InstalledScriptHook() != &user) {
        SetScriptHook(&user);
    }
    return user;
}

void ScriptedUser::Unanswered(const std::string& what) {
    if (User().report != nullptr) {
        User().report(what);
    } else {
        std::fprintf(stderr, "scripted user: %s\n", what.c_str());
    }
}

void Enqueue(ScriptedAnswer a) {
    // Appended at the end, so answers of the same kind are used in the order in which the test
    // queued them.
    User().answers.push_back(std::move(a));
}

QWidget* KeyTarget(HWND hwnd) {
    // A widget that grabbed the keyboard, such as an open popup, receives the keys whatever window
    // the test names.
    if (QWidget* grabber = QWidget::keyboardGrabber()) {
        return grabber;
    }
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    QWidget* target = w->widget;
    // A window that takes no focus itself, such as a frame, passes the keys to the focused widget
    // inside it. Focus elsewhere in the same top-level window does not count, and the window then
    // gets the keys itself.
    if (target->focusPolicy() == Qt::NoFocus) {
        QWidget* f = target->window()->focusWidget();
        if (f != nullptr && (f == target || target->isAncestorOf(f))) {
            return f;
        }
    }
    // A control made of parts hands the keyboard to the part that shows (a container's view).
    while (target->focusProxy() != nullptr) {
        target = target->focusProxy();
    }
    return target;
}

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text) {
    if (target == nullptr) {
        return;
    }
    // The press may destroy its target, as when Esc closes a dialog; the release is then left out.
    QPointer<QWidget> guard(target);
    // The keypad flag tells where a key sits and not that something is held, so it stays in the
    // event but not among the held modifiers.
    User().modifiers = mods & ~Qt::KeypadModifier;
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
    if (guard) {
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(guard, &release);
    }
    User().modifiers = Qt::NoModifier;
}

QPoint DesktopToGlobal(LONG x, LONG y) {
    const QRect screen = ScreenRect();
    // Window coordinates count upwards from the lower left, Qt's downwards from the upper left. On
    // a screen 1080 high at the origin, y = 0 becomes 1079 and y = 1079 becomes 0.
    return QPoint(screen.x() + x, screen.y() + screen.height() - 1 - y);
}

QPoint ToGlobal(HWND hwnd, LONG x, LONG y) {
    if (hwnd == HWND_DESKTOP) {
        return DesktopToGlobal(x, y);
    }
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        // An unknown window gives (0, 0), which a caller cannot tell from a real point.
        return QPoint();
    }
    return GlobalTopLeft(w->widget) + ToQtPoint(*w, x, y);
}

// One mouse position in the two forms a QMouseEvent needs. A null widget means that nothing is
// there to receive the event, and SendMouse then does nothing.
struct Target {
    QWidget* widget = nullptr;
    QPoint local;
    QPoint global;
};

Target MouseTarget(HWND hwnd, LONG x, LONG y) {
    Target t;
    t.global = ToGlobal(hwnd, x, y);
    // A lookup with an effect: the scripted pointer moves here even if no widget is found, so
    // calling this is already a move of the mouse for code that asks where the pointer is.
    User().pointer = t.global;
    // During a drag or in an open menu, the grabbing widget gets the event wherever the pointer
    // is; its local position may then lie outside the widget.
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        t.widget = grabber;
    } else {
        QWidget* start = nullptr;
        if (hwnd == HWND_DESKTOP) {
            start = QApplication::topLevelAt(t.global);
        } else if (Window* w = FindWindow(hwnd)) {
            start = w->widget;
        }
        if (start == nullptr) {
            return t;
        }
        // childAt passes over widgets that are transparent to the mouse, so a click on a label
        // reaches what lies under it.
        QWidget* child = start->childAt(t.global - GlobalTopLeft(start));
        t.widget = child != nullptr ? child : start;
    }
    t.local = t.global - GlobalTopLeft(t.widget);
    return t;
}

Qt::MouseButton Button(int button) {
    // 2 is the right button, 3 the middle one, and any other number the left one.
    return button == 2 ? Qt::RightButton : button == 3 ? Qt::MiddleButton : Qt::LeftButton;
}

void SendMouse(const Target& t, QEvent::Type type, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    if (t.widget == nullptr) {
        return;
    }
    // Qt wants the state after the event: a press includes its own button in `buttons`, a release
    // does not. The callers therefore update the held buttons before they send.
    QMouseEvent e(type, QPointF(t.local), QPointF(t.global), button, buttons, User().modifiers);
    QCoreApplication::sendEvent(t.widget, &e);
}

} // namespace

namespace {

// What QuietHandler passes the remaining messages on to; set when RunWithDesktop installs it.
QtMessageHandler g_previousHandler = nullptr;

// The offscreen platform says so every time a window is raised, grabs the pointer or the
// keyboard, is shaped or changes its parent; that is not news.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support raise()")) ||
        message.contains(QLatin1String("does not support grabbing")) ||
        message.contains(QLatin1String("does not support setting window masks")) ||
        message.contains(QLatin1String("does not support setParent")) ||
        message.contains(QLatin1String("XDG_RUNTIME_DIR"))) {
        return;
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, message);
    }
}

} // namespace

int RunWithDesktop(int argc, char** argv, const std::function<int()>& body) {
    // Has to happen before the QApplication is made, which picks its platform then. A platform
    // already chosen in the environment is kept, so the same tests can be run on a visible
    // desktop.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Installed before the application too, so that messages from its start go through the filter.
    g_previousHandler = qInstallMessageHandler(QuietHandler);
    std::unique_ptr<QApplication> app;
    // An application made by the caller is used and left alone; one made here lives until body has
    // returned.
    if (QApplication::instance() == nullptr) {
        app = std::make_unique<QApplication>(argc, argv);
    }
    // Otherwise a test closing its last window would ask the application to quit, which would
    // disturb the event loops of later tests.
    QApplication::setQuitOnLastWindowClosed(false);
    return body();
}

WindowSystem::WindowSystem()
    : hab(WinInitialize(0)), hmq(hab != NULLHANDLE ? WinCreateMsgQueue(hab, 0) : NULLHANDLE) {}

WindowSystem::~WindowSystem() {
    // The reverse of construction: the queue belongs to the anchor block and goes first. The tests
    // for null cover a construction that failed halfway.
    if (hmq != NULLHANDLE) {
        WinDestroyMsgQueue(hmq);
    }
    if (hab != NULLHANDLE) {
        WinTerminate(hab);
    }
}

void EnableScriptedUser(void (*report)(const std::string& what)) {
    // A null report is allowed and hands unanswered loops back to a person.
    User().report = report;
}

void AnswerMessageBox(ULONG mbid, MessageBoxSeen* seen, const std::string& screenshot) {
    ScriptedAnswer a;
    a.kind = ModalKind::MessageBox;
    a.mbid = mbid;
    a.seen = seen;
    // An empty path takes no screenshot.
    a.fileName = screenshot;
    Enqueue(std::move(a));
}

void AnswerDialog(std::function<void(HWND)> script) {
    ScriptedAnswer a;
    a.kind = ModalKind::Dialog;
    a.dialog = std::move(script);
    Enqueue(std::move(a));
}

void AnswerFileDialog(std::string fullName, FileDialogSeen* seen) {
    ScriptedAnswer a;
    a.kind = ModalKind::FileDialog;
    a.fileName = std::move(fullName);
    a.fileSeen = seen;
    Enqueue(std::move(a));
}

void AnswerFileDialog(std::string fullName, std::string fileType, FileDialogSeen* seen) {
    ScriptedAnswer a;
    a.kind = ModalKind::FileDialog;
    a.fileName = std::move(fullName);
    // An empty type leaves the dialog's filter as the program set it, just as the overload without
    // this parameter does.
    a.fileType = std::move(fileType);
    a.fileSeen = seen;
    Enqueue(std::move(a));
}

void CancelFileDialog(FileDialogSeen* seen) {
    ScriptedAnswer a;
    a.kind = ModalKind::FileDialog;
    a.cancel = true;
    a.fileSeen = seen;
    Enqueue(std::move(a));
}

void AnswerTrack(std::function<void()> script) {
    ScriptedAnswer a;
    a.kind = ModalKind::Track;
    a.track = std::move(script);
    Enqueue(std::move(a));
}

void AnswerPopupMenu(ULONG id, PopupMenuSeen* seen) {
    ScriptedAnswer a;
    a.kind = ModalKind::Menu;
    // For a menu this field carries the item's id.
    a.mbid = id;
    a.popupSeen = seen;
    Enqueue(std::move(a));
}

void DismissPopupMenu(PopupMenuSeen* seen) {
    ScriptedAnswer a;
    a.kind = ModalKind::Menu;
    // Without an id to look for: the loop's answer presses Esc and ends there.
    a.cancel = true;
    a.popupSeen = seen;
    Enqueue(std::move(a));
}

std::size_t PendingAnswers() {
    // More than zero at the end of a test means that a modal loop the test expected did not start.
    return User().answers.size();
}

std::string DescribePendingAnswers() {
    std::string text;
    for (const ScriptedAnswer& a : User().answers) {
        // In queue order, as in "a dialog, a message box"; an empty string when nothing waits.
        text += (text.empty() ? "" : ", ") + std::string(KindName(a.kind));
    }
    return text;
}

void ClearAnswers() {
    User().answers.clear();
}

void TypeText(HWND hwnd, std::string_view text) {
    const QString chars = ToQt(text);
    for (QChar c : chars) {
        // Looked up again for each character, since a keystroke may move the focus or close the
        // window; a missing target is skipped by SendKey.
        QWidget* target = KeyTarget(hwnd);
        const QChar upper = c.toUpper();
        // Qt's key codes for Latin-1 characters equal the upper-case code: "a" gives 0x41, which
        // is Key_A. A character beyond them, such as U+20AC, is sent as Key_unknown and arrives
        // through the event's text alone.
        const int key = upper.unicode() < 0x100 ? static_cast<int>(upper.unicode())
                                                : static_cast<int>(Qt::Key_unknown);
        const Qt::KeyboardModifiers mods =
            c.isUpper() ? Qt::KeyboardModifiers(Qt::ShiftModifier) : Qt::NoModifier;
        SendKey(target, key, mods, QString(c));
    }
}

void PressKey(HWND hwnd, USHORT vk, USHORT shiftState) {
    bool keypad = false;
    const int key = QtKeyFromVk(vk, &keypad);
    // A virtual key without a Qt counterpart sends nothing at all.
    if (key == 0) {
        return;
    }
    Qt::KeyboardModifiers mods = ModifiersFromShiftState(shiftState);
    if (keypad) {
        mods |= Qt::KeypadModifier;
    }
    // The text a real keyboard would deliver along with the key. Keys such as the arrows or F2
    // have none, and text fields insert nothing for them.
    QString text;
    switch (vk) {
    case VK_NEWLINE:
    case VK_ENTER:
        text = QStringLiteral("\r");
        break;
    case VK_TAB:
        text = (shiftState & KC_SHIFT) != 0 ? QString() : QStringLiteral("\t");
        break;
    case VK_ESC:
        text = QString(QChar(0x1B));
        break;
    case VK_BACKSPACE:
        text = QStringLiteral("\b");
        break;
    case VK_SPACE:
        text = QStringLiteral(" ");
        break;
    default:
        break;
    }
    // Qt knows Shift+Tab as a key of its own; with Key_Tab and Shift the focus would not go
    // backwards as it does for a user.
    const int qtKey = vk == VK_TAB && (shiftState & KC_SHIFT) != 0 ? Qt::Key_Backtab : key;
    SendKey(KeyTarget(hwnd), qtKey, mods, text);
}

void PressChar(HWND hwnd, char ch, USHORT shiftState) {
    const QChar c = QChar::fromLatin1(ch);
    const int key = c.toUpper().unicode();
    const Qt::KeyboardModifiers mods = ModifiersFromShiftState(shiftState);
    QString text(c);
    // As the X server reports them: Ctrl makes a control character, Alt leaves the letter.
    if ((shiftState & KC_CTRL) != 0 && c.isLetter()) {
        // Ctrl+W gives 'w' - 'a' + 1 = 23, the control character 0x17. The key code stays that of
        // the letter, which is what shortcuts compare.
        text = QString(QChar(c.toLower().unicode() - 'a' + 1));
    }
    SendKey(KeyTarget(hwnd), key, mods, text);
}

void ClearText(HWND hwnd) {
    // Selects everything and deletes it through the keyboard, so the control treats it as the
    // user's own edit. Character 1 is the text that Ctrl+A produces.
    SendKey(KeyTarget(hwnd), Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    SendKey(KeyTarget(hwnd), Qt::Key_Delete, Qt::NoModifier, QString());
}

void MoveMouse(HWND hwnd, LONG x, LONG y) {
    const Target t = MouseTarget(hwnd, x, y);
    SendMouse(t, QEvent::MouseMove, Qt::NoButton, User().buttons);
}

void PressButton(HWND hwnd, LONG x, LONG y, int button) {
    const Target t = MouseTarget(hwnd, x, y);
    // A real pointer arrives before it presses, and widgets may rely on that move for their hover
    // state.
    SendMouse(t, QEvent::MouseMove, Qt::NoButton, User().buttons);
    User().buttons |= Button(button);
    // The target is looked up a second time because the move may have changed what lies under the
    // pointer or who grabs the mouse.
    SendMouse(MouseTarget(hwnd, x, y), QEvent::MouseButtonPress, Button(button), User().buttons);
}

void ReleaseButton(HWND hwnd, LONG x, LONG y, int button) {
    // Taken out before the event is sent, since a release reports the buttons still held after it.
    User().buttons &= ~Qt::MouseButtons(Button(button));
    SendMouse(MouseTarget(hwnd, x, y), QEvent::MouseButtonRelease, Button(button), User().buttons);
}

void Click(HWND hwnd, LONG x, LONG y, int button) {
    PressButton(hwnd, x, y, button);
    ReleaseButton(hwnd, x, y, button);
}

void DoubleClick(HWND hwnd, LONG x, LONG y) {
    // Qt's order for a double click is press, release, double-click event, release: the second
    // press is replaced by the double-click event and does not come in addition.
    Click(hwnd, x, y, 1);
    User().buttons |= Qt::LeftButton;
    SendMouse(MouseTarget(hwnd, x, y), QEvent::MouseButtonDblClick, Qt::LeftButton, User().buttons);
    ReleaseButton(hwnd, x, y, 1);
}

void RightClick(HWND hwnd, LONG x, LONG y) {
    Click(hwnd, x, y, 2);
    // On a desktop the window system's input handling adds the context menu event to the click;
    // events sent directly to a widget bring none, so it is sent here, to whatever lies under the
    // pointer after the click.
    const Target t = MouseTarget(hwnd, x, y);
    if (t.widget != nullptr) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, t.local, t.global);
        QCoreApplication::sendEvent(t.widget, &e);
    }
}

void ClickWindow(HWND hwnd) {
    RECTL r;
    if (WinQueryWindowRect(hwnd, &r)) {
        // A window's own rectangle starts at (0, 0), so half of xRight and yTop is its centre.
        Click(hwnd, r.xRight / 2, r.yTop / 2);
    }
}

void ContextMenuKey(HWND hwnd) {
    QWidget* target = KeyTarget(hwnd);
    if (target != nullptr) {
        // A menu asked for from the keyboard has no pointer position; the centre of the widget
        // stands in for it.
        const QPoint local(target->width() / 2, target->height() / 2);
        QContextMenuEvent e(QContextMenuEvent::Keyboard, local, target->mapToGlobal(local));
        QCoreApplication::sendEvent(target, &e);
    }
}

namespace {

// In an open popup menu (path[from].menu shows), goes down the path with the keyboard as a
// user does and chooses its last item. False when an item on the way is disabled.
bool ChooseAlong(const std::vector<MenuStep>& path, std::size_t from) {
    for (std::size_t i = from; i < path.size(); ++i) {
        QMenu* menu = PopupWidget(path[i].menu);
        QAction* action = path[i].action;
        // Tested again at each level, since a menu further down is shown by the step before it,
        // and its items may be enabled or disabled just as it opens.
        if (menu == nullptr || action == nullptr || !menu->isVisible() || !action->isEnabled()) {
            return false;
        }
        menu->setActiveAction(action);
        if (i + 1 < path.size()) {
            if (action->menu() == nullptr) {
                return false;
            }
            // Right opens a submenu that is not showing yet. For a path of three items from 0,
            // that makes at most two Right keys and then Return on the last item.
            if (!action->menu()->isVisible()) {
                SendKey(menu, Qt::Key_Right, Qt::NoModifier, QString());
            }
        } else {
            SendKey(menu, Qt::Key_Return, Qt::NoModifier, QString());
        }
    }
    return true;
}

bool ChooseInBar(HWND bar, const std::vector<MenuStep>& path) {
    RECTL r;
    if (path.empty() || !path[0].action->isEnabled() || !BarItemRect(bar, path[0].action, &r)) {
        return false;
    }
    // The bar's item is clicked; for a path of one item this click is already the choice, and
    // longer paths go on by keyboard in the menu it opened.
    Click(bar, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
    bool chosen = true;
    if (path.size() > 1) {
        chosen = ChooseAlong(path, 1);
        if (!chosen) {
            // Closes what the click opened. A menu left open would hold the mouse and keyboard and
            // swallow the test's next input.
            WinSendMsg(bar, MM_ENDMENUMODE, MPVOID, MPVOID);
        }
    }
    // The choice may be delivered by posted messages; they are handled before the caller looks at
    // the result.
    RunUntilIdle();
    return chosen;
}

} // namespace

namespace {

// A click on a button of Qt's own (a message box's) as the user's pointer makes it.
void ClickQtButton(QWidget* button) {
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    // Sent straight to the button without going through MouseTarget, so the scripted pointer,
    // buttons and modifiers stay as they were.
    const QPointF global = button->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
}

std::function<void()> AnswerMessageBoxLoop(const ModalStart& start, ScriptedAnswer a) {
    // The closure owns copies of `start` and of the answer, because it runs later, inside the
    // message box's loop.
    return [start, a = std::move(a)] {
        const std::string text = start.text != nullptr ? start.text : "";
        // Recorded before the button is looked for, so the test can read the text even when its
        // answer does not fit. A null title is recorded as "Error".
        if (a.seen != nullptr) {
            a.seen->text = text;
            a.seen->title = start.title != nullptr ? start.title : "Error";
            a.seen->style = start.style;
            a.seen->owner = start.owner;
            ++a.seen->count;
        }
        if (!a.fileName.empty()) {
            // Taken before the click, while the box still shows.
            start.widget->grab().save(QString::fromStdString(a.fileName), "PNG");
        }
        if (QWidget* button = start.button(a.mbid)) {
            ClickQtButton(button);
            return;
        }
        // Reported with the text, which helps to find out which box came up instead of the
        // expected one; the cancel then ends its loop.
        ScriptedUser::Unanswered("the message box has no button for the answer " +
                                 std::to_string(a.mbid) + ": \"" + text + "\"");
        start.cancel();
    };
}

std::function<void()> AnswerDialogLoop(const ModalStart& start, ScriptedAnswer a) {
    return [start, script = std::move(a.dialog)] {
        // Runs inside the dialog's own loop, so it may use the other functions here, including
        // ones that start nested loops.
        script(start.window);
        if (!start.loop->Ended()) {
            // The script may have ended the dialog with a message that is still queued. The queue
            // is run before the dialog counts as left open.
            RunUntilIdle();
            if (!start.loop->Ended()) {
                ScriptedUser::Unanswered("the dialog's script left the dialog open");
                start.cancel();
            }
        }
    };
}

std::function<void()> AnswerFileDialogLoop(const ModalStart& start, ScriptedAnswer a) {
    return [start, a = std::move(a)] {
        auto* dialog = qobject_cast<QFileDialog*>(start.widget);
        // The object name of the name field in Qt's own file dialog; the code below allows for its
        // absence.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (FileDialogSeen* seen = a.fileSeen) {
            seen->title = FromQt(dialog->windowTitle());
            seen->button = FromQt(dialog->labelText(QFileDialog::Accept));
            seen->save = dialog->acceptMode() == QFileDialog::AcceptSave;
            seen->folder = FromQt(dialog->directory().absolutePath());
            seen->proposed = edit != nullptr ? FromQt(edit->text()) : std::string();
            ++seen->count;
        }
        if (a.cancel) {
            dialog->reject();
            return;
        }
        if (!a.fileType.empty()) {
            // Before the name is entered, so that nothing the filter does to the name field can
            // outlast the name set below.
            dialog->selectNameFilter(ToQt(a.fileType));
        }
        // Typed into the name field and confirmed, as a user does it.
        if (edit != nullptr) {
            edit->setText(ToQt(a.fileName));
        }
        dialog->selectFile(ToQt(a.fileName));
        // Called through the meta-object because QFileDialog declares accept() protected. It runs
        // the dialog's own checks, so a name that is not accepted can leave the dialog open.
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

std::function<void()> AnswerMenuLoop(const ModalStart& start, ScriptedAnswer a) {
    // The guarded pointer turns null if the menu is deleted before this runs; Esc is then not
    // sent.
    return [start, a = std::move(a), menu = QPointer<QWidget>(start.widget)] {
        if (PopupMenuSeen* seen = a.popupSeen) {
            seen->menu = start.window;
            seen->position = DesktopOrigin(start.window);
            seen->owner = WinQueryWindow(start.window, QW_OWNER);
            ++seen->count;
        }
        if (a.cancel) {
            if (menu) {
                SendKey(menu, Qt::Key_Escape, Qt::NoModifier, QString());
            }
            return;
        }
        std::vector<MenuStep> path;
        // Fails both for an id found nowhere in the menu and for one behind a disabled item; the
        // two are reported alike, and the menu is cancelled.
        if (!MenuPathToId(start.window, static_cast<USHORT>(a.mbid), &path) ||
            !ChooseAlong(path, 0)) {
            ScriptedUser::Unanswered("the popup menu has no item " + std::to_string(a.mbid) +
                                     " that can be chosen");
            start.cancel();
        }
    };
}

std::function<void()> AnswerTrackLoop(const ModalStart& start, ScriptedAnswer a) {
    return [start, script = std::move(a.track)] {
        script();
        // Unlike the dialog's answer, this does not run the queue first: the script itself has to
        // end the tracking, for example by releasing the button.
        if (!start.loop->Ended()) {
            ScriptedUser::Unanswered("the tracking script left the tracking running");
            start.cancel();
        }
    };
}

} // namespace

bool ChooseMenuItem(HWND frame, ULONG id) {
    const HWND bar = WinWindowFromID(frame, FID_MENU);
    std::vector<MenuStep> path;
    // A frame without a menu bar gives false, as does an id that the bar and its submenus do not
    // contain.
    if (!IsMenuWindow(bar) || !MenuPathToId(bar, static_cast<USHORT>(id), &path)) {
        return false;
    }
    return ChooseInBar(bar, path);
}

namespace {

// Writes one line per item, in depth-first order. A checked item 101 named "Open" in a first-level
// submenu becomes "  101 Open [x]", and a separator becomes "-" at its level's indent.
void AppendMenuLines(HWND menu, const std::string& indent, std::vector<std::string>& out) {
    const ULONG count = LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (ULONG pos = 0; pos < count; ++pos) {
        // Positions are turned into ids first, because the queries below address an item by its
        // id.
        const USHORT id = SHORT1FROMMR(
            WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(static_cast<USHORT>(pos)), MPVOID));
        MENUITEM item{};
        WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
        if ((item.afStyle & MIS_SEPARATOR) != 0) {
            out.push_back(indent + "-");
            continue;
        }
        // Cleared beforehand, so an item whose text query writes nothing appears with an empty
        // text.
        char text[512] = {};
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
        const bool checked =
            SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMATTR, MPFROM2SHORT(id, FALSE),
                                    MPFROMSHORT(MIA_CHECKED))) != 0;
        out.push_back(indent + std::to_string(id) + " " + text + (checked ? " [x]" : ""));
        if (item.hwndSubMenu != NULLHANDLE) {
            AppendMenuLines(item.hwndSubMenu, indent + "  ", out);
        }
    }
}

} // namespace

std::vector<std::string> MenuLines(HWND menu) {
    std::vector<std::string> out;
    AppendMenuLines(menu, "", out);
    return out;
}

bool ChooseMenuPath(HWND frame, const std::vector<std::string>& texts) {
    const HWND bar = WinWindowFromID(frame, FID_MENU);
    std::vector<MenuStep> path;
    // One text per level, from the bar's item down to the one to choose.
    if (!IsMenuWindow(bar) || !MenuPathToTexts(bar, texts, &path)) {
        return false;
    }
    return ChooseInBar(bar, path);
}

namespace {

// Does what a user does at the centre of the record's cell, once it shows.
template <class Act>
bool AtCell(HWND cnr, const RECORDCORE* record, const FIELDINFO* column, Act act) {
    // Filled by the container in its own window coordinates, which is what the mouse functions
    // expect; a cell without a rectangle makes the call return false and no input is sent.
    RECTL r;
    if (!ContainerCellRect(cnr, record, column, &r)) {
        return false;
    }
    act((r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
    RunUntilIdle();
    return true;
}

} // namespace

bool ClickRecord(HWND cnr, const RECORDCORE* record, const FIELDINFO* column, int button) {
    return AtCell(cnr, record, column, [cnr, button](LONG x, LONG y) { Click(cnr, x, y, button); });
}

bool DoubleClickRecord(HWND cnr, const RECORDCORE* record, const FIELDINFO* column) {
    return AtCell(cnr, record, column, [cnr](LONG x, LONG y) { DoubleClick(cnr, x, y); });
}

bool RightClickRecord(HWND cnr, const RECORDCORE* record, const FIELDINFO* column) {
    return AtCell(cnr, record, column, [cnr](LONG x, LONG y) { RightClick(cnr, x, y); });
}

bool ClickColumnTitle(HWND cnr, const FIELDINFO* column) {
    RECTL r;
    if (!ContainerTitleRect(cnr, column, &r)) {
        return false;
    }
    // The centre of the title, which keeps clear of the edges between columns.
    Click(cnr, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
    RunUntilIdle();
    return true;
}

bool EditInPlace(HWND cnr, const RECORDCORE* record, const FIELDINFO* column, std::string_view text,
                 bool commit) {
    // The click comes first, so that F2 applies to this record and column.
    if (!ClickRecord(cnr, record, column)) {
        return false;
    }
    PressKey(cnr, VK_F2);
    // The editor appears as a child of the container with this id. If there is none after F2, the
    // cell did not open for editing and nothing is typed.
    const HWND edit = WinWindowFromID(cnr, CID_MLE);
    if (edit == NULLHANDLE) {
        return false;
    }
    TypeText(edit, text);
    // Enter keeps the typed text and Esc drops it; either way the function returns true, which
    // tells that an editor opened and not what the container did with the text.
    PressKey(edit, commit ? VK_NEWLINE : VK_ESC);
    RunUntilIdle();
    return true;
}

void Wheel(HWND hwnd, LONG x, LONG y, int notches) {
    const Target t = MouseTarget(hwnd, x, y);
    if (t.widget == nullptr) {
        return;
    }
    // Qt counts 120 units per notch of a common wheel, so 3 notches are 360; positive values turn
    // the wheel away from the user. The pixel delta stays empty, as for a wheel without fine
    // scrolling.
    QWheelEvent e(QPointF(t.local), QPointF(t.global), QPoint(), QPoint(0, notches * 120),
                  User().buttons, User().modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(t.widget, &e);
    RunUntilIdle();
}

bool SelectTab(HWND notebook, ULONG pageId) {
    RECTL r;
    if (!NotebookTabRect(notebook, pageId, &r)) {
        return false;
    }
    // The tab is clicked, not selected by message, so the notebook goes through the same steps as
    // for a user.
    Click(notebook, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
    RunUntilIdle();
    return true;
}

bool DropFiles(HWND hwnd, LONG x, LONG y, const std::vector<std::string>& files) {
    POINTL pt{x, y};
    // Looks among the children too, so the drop goes to the control under the point and not to the
    // window the test named.
    const HWND target = WinWindowFromPoint(hwnd, &pt, TRUE);
    if (target == NULLHANDLE || target == HWND_DESKTOP) {
        return false;
    }
    POINTL desk{x, y};
    // The drag structure and the messages carry desktop coordinates; x and y are relative to hwnd.
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &desk, 1);
    PDRAGINFO info = CreateFileDrag(files, desk.x, desk.y);
    if (info == nullptr) {
        return false;
    }
    User().pointer = ToGlobal(hwnd, x, y);
    const MPARAM pos = MPFROM2SHORT(static_cast<USHORT>(desk.x), static_cast<USHORT>(desk.y));
    bool accepted = false;
    {
        RouteScope scope;
        const MRESULT reply = WinSendMsg(target, DM_DRAGOVER, MPFROMP(info), pos);
        // The target decides as in a real drag: DOR_DROP brings DM_DROP, and any other reply
        // brings DM_DRAGLEAVE, so that it can take back what it drew for the hover.
        accepted = SHORT1FROMMR(reply) == DOR_DROP;
        if (accepted) {
            WinSendMsg(target, DM_DROP, MPFROMP(info), pos);
        } else {
            WinSendMsg(target, DM_DRAGLEAVE, MPFROMP(info), MPVOID);
        }
    }
    // After the last message, since the target reads `info` while it handles the drop.
    EndDrag(info);
    return accepted;
}

void RunUntilIdle() {
    // Bounded, because a timer that keeps becoming due would otherwise hold the test here for
    // ever. At least three rounds run, which gives work started by the first a chance to show up.
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The queue is dispatched from here while it has no registered consumer or the innermost
        // one is 'M'; otherwise its messages are left to that consumer.
        if (g.consumers.empty() || g.consumers.back() == 'M') {
            DispatchQueued();
        }
        // While a message is still being routed, an object in the graveyard may be in use further
        // up the stack, so the flush waits for depth zero.
        if (g.routeDepth == 0) {
            FlushGraveyard();
        }
        const bool timers =
            std::any_of(g.timers.begin(), g.timers.end(), [](const Timer& t) { return t.pending; });
        const bool posted = std::any_of(g.queue.begin(), g.queue.end(),
                                        [](const QMSG& m) { return m.msg != WM_QUIT; });
        if (!timers && !posted && round > 1) {
            break;
        }
    }
}

void RunFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    // A nested loop that keeps handling events for the given time, where a sleep would stop timers
    // and painting.
    loop.exec();
    RunUntilIdle();
}

bool WaitForActive(HWND hwnd, int timeoutMs) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return false;
    }
    // Guarded because the events handled while waiting may destroy the window; the result is then
    // false.
    QPointer<QWidget> top = w->widget->window();
    QElapsedTimer clock;
    clock.start();
    while (top && QApplication::activeWindow() != top && clock.elapsed() < timeoutMs) {
        // Asked for again in each round, as a window manager may ignore a request that comes
        // before the window is mapped.
        top->activateWindow();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return top && QApplication::activeWindow() == top;
}

bool GrabPng(HWND hwnd, const std::string& path) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return false;
    }
    // Lets pending layout and paint events finish, so the picture shows the window's present
    // state.
    QCoreApplication::processEvents();
    // grab() renders the widget itself, so this works without a visible screen and for a window
    // covered by others.
    return w->widget->grab().save(QString::fromStdString(path), "PNG");
}

bool GrabScreenPng(const RECTL& area, const std::string& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || area.xRight <= area.xLeft || area.yTop <= area.yBottom) {
        return false;
    }
    QCoreApplication::processEvents();
    const QRect desk = ScreenRect();
    // yTop is the upper edge counted from below. On a desktop 1080 high, an area from yBottom 100
    // to yTop 300 starts at y = 1080 - 300 = 780 and is 200 high.
    const QRect want(area.xLeft, desk.height() - area.yTop, area.xRight - area.xLeft,
                     area.yTop - area.yBottom);
    QPixmap shot;
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        shot = screen->grabWindow(0, want.x(), want.y(), want.width(), want.height());
    } else {
        // The offscreen screen keeps no picture of its own: the windows shown, newest in front.
        QImage image(want.size(), QImage::Format_RGB32);
        image.fill(SystemColor(SYSCLR_BACKGROUND));
        QPainter p(&image);
        for (HWND hwnd : DesktopWindows()) {
            const Window* w = FindWindow(hwnd);
            if (w != nullptr && w->widget->isVisible()) {
                // From global to picture coordinates: a window at x = 100 in an area that starts
                // at x = 80 is drawn at 20. Parts outside the area fall off the image.
                const QPoint at = w->widget->geometry().topLeft() - desk.topLeft() - want.topLeft();
                p.drawPixmap(at, w->widget->grab());
            }
        }
        // Painting has to be finished before the image is converted and the painter goes.
        p.end();
        shot = QPixmap::fromImage(image);
    }
    return !shot.isNull() && shot.save(QString::fromStdString(path), "PNG");
}

std::string ArtifactPath(const std::string& name) {
    const char* dir = std::getenv("CORVANE_ARTIFACT_DIR");
    const QString folder = QString::fromLocal8Bit(dir != nullptr ? dir : "artifacts");
    // Creates missing parent folders as well; the default folder is relative to the current
    // directory. The file itself is not created.
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(QString::fromStdString(name)).toStdString();
}

std::string ClipboardText() {
    return FromQt(QGuiApplication::clipboard()->text());
}

void CopyElsewhere(const std::string& text) {
    // Goes to Qt's clipboard directly and past the window system's own calls, as a copy made in
    // another program would.
    QGuiApplication::clipboard()->setText(ToQt(text));
}

void UseCharset(const char* charset) {
    // Null and an empty string both remove the override.
    SetCharsetOverride(charset != nullptr && *charset != '\0' ? charset : nullptr);
}

} // namespace pmtest
