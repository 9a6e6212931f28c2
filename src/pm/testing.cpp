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
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace detail {

namespace {

bool g_scripted = false;
void (*g_report)(const std::string&) = nullptr;
std::deque<ScriptedAnswer> g_answers;

} // namespace

bool ScriptedUserActive() {
    return g_scripted;
}

void ReportUnanswered(const std::string& what) {
    if (g_report != nullptr) {
        g_report(what);
    } else {
        std::fprintf(stderr, "scripted user: %s\n", what.c_str());
    }
}

std::optional<ScriptedAnswer> TakeAnswer(ModalKind kind) {
    for (auto it = g_answers.begin(); it != g_answers.end(); ++it) {
        if (it->kind == kind) {
            ScriptedAnswer a = std::move(*it);
            g_answers.erase(it);
            return a;
        }
    }
    return std::nullopt;
}

} // namespace detail

using namespace detail;

namespace pmtest {

namespace {

QWidget* KeyTarget(HWND hwnd) {
    if (QWidget* grabber = QWidget::keyboardGrabber()) {
        return grabber;
    }
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    QWidget* target = w->widget;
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
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
    if (!guard) {
        return;
    }
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(guard, &release);
}

QPoint DesktopToGlobal(LONG x, LONG y) {
    const QRect screen = ScreenRect();
    return QPoint(screen.x() + x, screen.y() + screen.height() - 1 - y);
}

QPoint ToGlobal(HWND hwnd, LONG x, LONG y) {
    if (hwnd == HWND_DESKTOP) {
        return DesktopToGlobal(x, y);
    }
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return QPoint();
    }
    return GlobalTopLeft(w->widget) + ToQtPoint(*w, x, y);
}

struct Target {
    QWidget* widget = nullptr;
    QPoint local;
    QPoint global;
};

Target MouseTarget(HWND hwnd, LONG x, LONG y) {
    Target t;
    t.global = ToGlobal(hwnd, x, y);
    SetScriptedPointer(t.global);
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
        QWidget* child = start->childAt(t.global - GlobalTopLeft(start));
        t.widget = child != nullptr ? child : start;
    }
    t.local = t.global - GlobalTopLeft(t.widget);
    return t;
}

Qt::MouseButton Button(int button) {
    return button == 2 ? Qt::RightButton : button == 3 ? Qt::MiddleButton : Qt::LeftButton;
}

void SendMouse(const Target& t, QEvent::Type type, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    if (t.widget == nullptr) {
        return;
    }
    QMouseEvent e(type, QPointF(t.local), QPointF(t.global), button, buttons,
                  QApplication::keyboardModifiers());
    QCoreApplication::sendEvent(t.widget, &e);
}

Qt::MouseButtons g_buttons;

} // namespace

namespace {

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
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    g_previousHandler = qInstallMessageHandler(QuietHandler);
    std::unique_ptr<QApplication> app;
    if (QApplication::instance() == nullptr) {
        app = std::make_unique<QApplication>(argc, argv);
    }
    QApplication::setQuitOnLastWindowClosed(false);
    return body();
}

void EnableScriptedUser(void (*report)(const std::string& what)) {
    g_scripted = true;
    g_report = report;
}

void AnswerMessageBox(ULONG mbid, MessageBoxSeen* seen, const std::string& screenshot) {
    ScriptedAnswer a;
    a.kind = ModalKind::MessageBox;
    a.mbid = mbid;
    a.seen = seen;
    a.fileName = screenshot;
    g_answers.push_back(std::move(a));
}

void AnswerDialog(std::function<void(HWND)> script) {
    ScriptedAnswer a;
    a.kind = ModalKind::Dialog;
    a.dialog = std::move(script);
    g_answers.push_back(std::move(a));
}

void AnswerFileDialog(std::string fullName, FileDialogSeen* seen) {
    ScriptedAnswer a;
    a.kind = ModalKind::FileDialog;
    a.fileName = std::move(fullName);
    a.fileSeen = seen;
    g_answers.push_back(std::move(a));
}

void AnswerFileDialog(std::string fullName, std::string fileType, FileDialogSeen* seen) {
    ScriptedAnswer a;
    a.kind = ModalKind::FileDialog;
    a.fileName = std::move(fullName);
    a.fileType = std::move(fileType);
    a.fileSeen = seen;
    g_answers.push_back(std::move(a));
}

void CancelFileDialog(FileDialogSeen* seen) {
    ScriptedAnswer a;
    a.kind = ModalKind::FileDialog;
    a.cancel = true;
    a.fileSeen = seen;
    g_answers.push_back(std::move(a));
}

void AnswerTrack(std::function<void()> script) {
    ScriptedAnswer a;
    a.kind = ModalKind::Track;
    a.track = std::move(script);
    g_answers.push_back(std::move(a));
}

void AnswerPopupMenu(ULONG id, PopupMenuSeen* seen) {
    ScriptedAnswer a;
    a.kind = ModalKind::Menu;
    a.mbid = id;
    a.popupSeen = seen;
    g_answers.push_back(std::move(a));
}

void DismissPopupMenu(PopupMenuSeen* seen) {
    ScriptedAnswer a;
    a.kind = ModalKind::Menu;
    a.cancel = true;
    a.popupSeen = seen;
    g_answers.push_back(std::move(a));
}

std::size_t PendingAnswers() {
    return g_answers.size();
}

void ClearAnswers() {
    g_answers.clear();
}

void TypeText(HWND hwnd, std::string_view text) {
    const QString chars = ToQt(text);
    for (QChar c : chars) {
        QWidget* target = KeyTarget(hwnd);
        const QChar upper = c.toUpper();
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
    if (key == 0) {
        return;
    }
    Qt::KeyboardModifiers mods = ModifiersFromShiftState(shiftState);
    if (keypad) {
        mods |= Qt::KeypadModifier;
    }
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
        text = QString(QChar(c.toLower().unicode() - 'a' + 1));
    }
    SendKey(KeyTarget(hwnd), key, mods, text);
}

void ClearText(HWND hwnd) {
    SendKey(KeyTarget(hwnd), Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    SendKey(KeyTarget(hwnd), Qt::Key_Delete, Qt::NoModifier, QString());
}

void MoveMouse(HWND hwnd, LONG x, LONG y) {
    const Target t = MouseTarget(hwnd, x, y);
    SendMouse(t, QEvent::MouseMove, Qt::NoButton, g_buttons);
}

void PressButton(HWND hwnd, LONG x, LONG y, int button) {
    const Target t = MouseTarget(hwnd, x, y);
    SendMouse(t, QEvent::MouseMove, Qt::NoButton, g_buttons);
    g_buttons |= Button(button);
    SendMouse(MouseTarget(hwnd, x, y), QEvent::MouseButtonPress, Button(button), g_buttons);
}

void ReleaseButton(HWND hwnd, LONG x, LONG y, int button) {
    g_buttons &= ~Qt::MouseButtons(Button(button));
    SendMouse(MouseTarget(hwnd, x, y), QEvent::MouseButtonRelease, Button(button), g_buttons);
}

void Click(HWND hwnd, LONG x, LONG y, int button) {
    PressButton(hwnd, x, y, button);
    ReleaseButton(hwnd, x, y, button);
}

void DoubleClick(HWND hwnd, LONG x, LONG y) {
    Click(hwnd, x, y, 1);
    g_buttons |= Qt::LeftButton;
    SendMouse(MouseTarget(hwnd, x, y), QEvent::MouseButtonDblClick, Qt::LeftButton, g_buttons);
    ReleaseButton(hwnd, x, y, 1);
}

void RightClick(HWND hwnd, LONG x, LONG y) {
    Click(hwnd, x, y, 2);
    const Target t = MouseTarget(hwnd, x, y);
    if (t.widget != nullptr) {
        QContextMenuEvent e(QContextMenuEvent::Mouse, t.local, t.global);
        QCoreApplication::sendEvent(t.widget, &e);
    }
}

void ClickWindow(HWND hwnd) {
    RECTL r;
    if (WinQueryWindowRect(hwnd, &r)) {
        Click(hwnd, r.xRight / 2, r.yTop / 2);
    }
}

void ContextMenuKey(HWND hwnd) {
    QWidget* target = KeyTarget(hwnd);
    if (target != nullptr) {
        const QPoint local(target->width() / 2, target->height() / 2);
        QContextMenuEvent e(QContextMenuEvent::Keyboard, local, target->mapToGlobal(local));
        QCoreApplication::sendEvent(target, &e);
    }
}

namespace {

bool ChooseInBar(HWND bar, const std::vector<MenuStep>& path) {
    RECTL r;
    if (path.empty() || !path[0].action->isEnabled() || !BarItemRect(bar, path[0].action, &r)) {
        return false;
    }
    Click(bar, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
    bool chosen = true;
    if (path.size() > 1) {
        chosen = ChooseAlong(path, 1);
        if (!chosen) {
            WinSendMsg(bar, MM_ENDMENUMODE, MPVOID, MPVOID);
        }
    }
    RunUntilIdle();
    return chosen;
}

} // namespace

bool ChooseMenuItem(HWND frame, ULONG id) {
    const HWND bar = WinWindowFromID(frame, FID_MENU);
    std::vector<MenuStep> path;
    if (!IsMenuWindow(bar) || !MenuPathToId(bar, static_cast<USHORT>(id), &path)) {
        return false;
    }
    return ChooseInBar(bar, path);
}

namespace {

void AppendMenuLines(HWND menu, const std::string& indent, std::vector<std::string>& out) {
    const LONG count = LONGFROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, MPVOID, MPVOID));
    for (LONG pos = 0; pos < count; ++pos) {
        const USHORT id =
            SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(SHORT(pos)), MPVOID));
        MENUITEM item{};
        WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
        if ((item.afStyle & MIS_SEPARATOR) != 0) {
            out.push_back(indent + "-");
            continue;
        }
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
    if (!IsMenuWindow(bar) || !MenuPathToTexts(bar, texts, &path)) {
        return false;
    }
    return ChooseInBar(bar, path);
}

namespace {

// Does what a user does at the centre of the record's cell, once it shows.
template <class Act>
bool AtCell(HWND cnr, const RECORDCORE* record, const FIELDINFO* column, Act act) {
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

bool EditInPlace(HWND cnr, const RECORDCORE* record, const FIELDINFO* column, std::string_view text,
                 bool commit) {
    if (!ClickRecord(cnr, record, column)) {
        return false;
    }
    PressKey(cnr, VK_F2);
    const HWND edit = WinWindowFromID(cnr, CID_MLE);
    if (edit == NULLHANDLE) {
        return false;
    }
    TypeText(edit, text);
    PressKey(edit, commit ? VK_NEWLINE : VK_ESC);
    RunUntilIdle();
    return true;
}

void Wheel(HWND hwnd, LONG x, LONG y, int notches) {
    const Target t = MouseTarget(hwnd, x, y);
    if (t.widget == nullptr) {
        return;
    }
    QWheelEvent e(QPointF(t.local), QPointF(t.global), QPoint(), QPoint(0, notches * 120),
                  g_buttons, QApplication::keyboardModifiers(), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(t.widget, &e);
    RunUntilIdle();
}

bool SelectTab(HWND notebook, ULONG pageId) {
    RECTL r;
    if (!NotebookTabRect(notebook, pageId, &r)) {
        return false;
    }
    Click(notebook, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
    RunUntilIdle();
    return true;
}

bool DropFiles(HWND hwnd, LONG x, LONG y, const std::vector<std::string>& files) {
    POINTL pt{x, y};
    const HWND target = WinWindowFromPoint(hwnd, &pt, TRUE);
    if (target == NULLHANDLE || target == HWND_DESKTOP) {
        return false;
    }
    POINTL desk{x, y};
    WinMapWindowPoints(hwnd, HWND_DESKTOP, &desk, 1);
    PDRAGINFO info = CreateFileDrag(files, desk.x, desk.y);
    if (info == nullptr) {
        return false;
    }
    SetScriptedPointer(ToGlobal(hwnd, x, y));
    const MPARAM pos = MPFROM2SHORT(static_cast<USHORT>(desk.x), static_cast<USHORT>(desk.y));
    bool accepted = false;
    {
        RouteScope scope;
        const MRESULT reply = WinSendMsg(target, DM_DRAGOVER, MPFROMP(info), pos);
        accepted = SHORT1FROMMR(reply) == DOR_DROP;
        if (accepted) {
            WinSendMsg(target, DM_DROP, MPFROMP(info), pos);
        } else {
            WinSendMsg(target, DM_DRAGLEAVE, MPFROMP(info), MPVOID);
        }
    }
    EndDrag(info);
    return accepted;
}

void RunUntilIdle() {
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (g.consumers.empty() || g.consumers.back() == 'M') {
            DispatchQueued();
        }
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
    loop.exec();
    RunUntilIdle();
}

bool WaitForActive(HWND hwnd, int timeoutMs) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return false;
    }
    QPointer<QWidget> top = w->widget->window();
    QElapsedTimer clock;
    clock.start();
    while (top && QApplication::activeWindow() != top && clock.elapsed() < timeoutMs) {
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
    QCoreApplication::processEvents();
    return w->widget->grab().save(QString::fromStdString(path), "PNG");
}

bool GrabScreenPng(const RECTL& area, const std::string& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || area.xRight <= area.xLeft || area.yTop <= area.yBottom) {
        return false;
    }
    QCoreApplication::processEvents();
    const QRect desk = ScreenRect();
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
                const QPoint at = w->widget->geometry().topLeft() - desk.topLeft() - want.topLeft();
                p.drawPixmap(at, w->widget->grab());
            }
        }
        p.end();
        shot = QPixmap::fromImage(image);
    }
    return !shot.isNull() && shot.save(QString::fromStdString(path), "PNG");
}

std::string ArtifactPath(const std::string& name) {
    const char* dir = std::getenv("CORVANE_ARTIFACT_DIR");
    const QString folder = QString::fromLocal8Bit(dir != nullptr ? dir : "artifacts");
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(QString::fromStdString(name)).toStdString();
}

std::string ClipboardText() {
    return FromQt(QGuiApplication::clipboard()->text());
}

void CopyElsewhere(const std::string& text) {
    QGuiApplication::clipboard()->setText(ToQt(text));
}

void UseCharset(const char* charset) {
    SetCharsetOverride(charset != nullptr && *charset != '\0' ? charset : nullptr);
}

} // namespace pmtest
