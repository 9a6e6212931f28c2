// Menus on Qt's menu bar and menus: the items live in the menu window, each with the action
// that shows it; a submenu is a menu window of its own whose menu the item's action opens.

#include "pm/detail/menu.h"

#include "pm/detail/control.h"
#include "pm/detail/modal.h"
#include "pm/detail/script.h"
#include "pm/detail/state.h"
#include "pm/detail/text.h"
#include "pm/frame.h"
#include "pm/resources.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <cstring>
#include <string>
#include <vector>

namespace pm::detail {

namespace {

// One entry of a menu. Its place in the vector is its position, and Insert puts its action at the
// same place in the widget, so the two orders stay in step.
struct Item {
    USHORT id = 0;
    USHORT style = MIS_TEXT;
    USHORT attribute = 0;
    std::string text;
    // Set only while style has MIS_SUBMENU; code that clears one clears the other.
    HWND submenu = NULLHANDLE;
    ULONG hItem = 0;
    QAction* action = nullptr; // owned by the menu's widget
};

struct MenuState {
    std::vector<Item> items;
};

// The items sit inside the widget itself, so they live exactly as long as it does, and the two
// base types let a dynamic_cast tell a bar from a popup.
class BarBase : public QMenuBar {
public:
    using QMenuBar::QMenuBar;
    MenuState state;
};

class PopupBase : public QMenu {
public:
    using QMenu::QMenu;
    MenuState state;
};

using BarWidget = Routed<BarBase>;
using PopupWidget = Routed<PopupBase>;

// Null when the handle is unknown or its widget is neither kind of menu. Callers rely on that to
// treat a stale submenu handle as a menu without items.
MenuState* StateOf(HWND hwnd) {
    Window* w = FindWindow(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    if (auto* bar = dynamic_cast<BarBase*>(w->widget)) {
        return &bar->state;
    }
    if (auto* popup = dynamic_cast<PopupBase*>(w->widget)) {
        return &popup->state;
    }
    return nullptr;
}

// Null for a menu bar too, so a bar can neither hang under an item nor be popped up.
QMenu* QMenuOf(HWND hwnd) {
    Window* w = FindWindow(hwnd);
    return w != nullptr ? dynamic_cast<PopupBase*>(w->widget) : nullptr;
}

// The window that receives what the menu's items send: the owner of the outermost menu.
HWND CommandTarget(HWND menu) {
    // Climbs one owner at a time. For an item in a submenu owned by a bar owned by a frame, the
    // first round finds the bar, which is a menu, and the second finds the frame and returns it.
    // The limit of 64 ends the climb should the owners form a ring.
    HWND h = menu;
    for (int depth = 0; depth < 64; ++depth) {
        const Window* w = FindWindow(h);
        if (w == nullptr) {
            return NULLHANDLE;
        }
        if (!IsMenuWindow(w->owner)) {
            return FindWindow(w->owner) != nullptr ? w->owner : NULLHANDLE;
        }
        h = w->owner;
    }
    return NULLHANDLE;
}

// A gap is blank space that does nothing.
bool IsGap(const Item& item) {
    // Separators, submenus, bitmaps and owner-drawn items may well have no text, so an empty text
    // makes a gap of none of them.
    return (item.style & (MIS_SEPARATOR | MIS_SUBMENU | MIS_BITMAP | MIS_OWNERDRAW)) == 0 &&
           item.text.empty();
}

// Brings the action in line with the item. It must run after a change to style, attribute, text or
// submenu, since Qt shows only what the action holds. Signals are blocked meanwhile, so the update
// itself emits none from the action.
void Show(Item& item) {
    QAction* a = item.action;
    const bool blocked = a->blockSignals(true);
    a->setSeparator((item.style & MIS_SEPARATOR) != 0);
    if (IsGap(item)) {
        a->setText(QStringLiteral("    "));
        a->setEnabled(false);
    } else {
        a->setText(MnemonicToQt(ToQt(std::string_view(item.text))));
        a->setEnabled((item.attribute & MIA_DISABLED) == 0 && (item.style & MIS_STATIC) == 0);
    }
    // Only a checked item is checkable, so Qt draws no empty box beside the others. Checkable has
    // to be set first for the check to take.
    a->setCheckable((item.attribute & MIA_CHECKED) != 0);
    a->setChecked((item.attribute & MIA_CHECKED) != 0);
    // A submenu handle that no longer leads to a popup gives null here, and setting null takes a
    // stale menu off the action.
    QMenu* sub = (item.style & MIS_SUBMENU) != 0 ? QMenuOf(item.submenu) : nullptr;
    if (a->menu() != sub) {
        a->setMenu(sub);
    }
    a->blockSignals(blocked);
}

// Runs when Qt triggers an action. Qt has by then toggled a checkable action, so a checked item
// arrives unchecked, and Show puts back what the attribute says.
void Chosen(HWND menu, QAction* action) {
    MenuState* state = StateOf(menu);
    if (state == nullptr) {
        return;
    }
    for (Item& item : state->items) {
        if (item.action != action) {
            continue;
        }
        // The application sets check marks; choosing does not.
        Show(item);
        // An item that opens a submenu, or one that cannot be chosen, sends nothing.
        if ((item.style & (MIS_SUBMENU | MIS_SEPARATOR | MIS_STATIC)) != 0 || IsGap(item)) {
            return;
        }
        // MIS_SYSCOMMAND wins over MIS_HELP when an item has both; with neither it is a plain
        // command.
        const ULONG msg = (item.style & MIS_SYSCOMMAND) != 0 ? WM_SYSCOMMAND
                          : (item.style & MIS_HELP) != 0     ? WM_HELP
                                                             : WM_COMMAND;
        const HWND target = CommandTarget(menu);
        // The message is posted, not sent, so the owner handles it from its queue and not in the
        // middle of Qt's own handling of the click.
        if (target != NULLHANDLE) {
            WinPostMsg(target, msg, MPFROMSHORT(item.id), MPFROM2SHORT(CMDSRC_MENU, TRUE));
        }
        return;
    }
}

QWidget* MenuWidget(HWND hwnd) {
    Window* w = FindWindow(hwnd);
    return w != nullptr ? w->widget : nullptr;
}

// Names an item by menu and index, not by pointer, because the vector moves its items when it
// grows or shrinks. It holds only until that menu's items change.
struct Found {
    HWND menu = NULLHANDLE;
    std::size_t index = 0;
};

// The first item with the id, in item order, each submenu searched right after its item.
bool Find(HWND menu, USHORT id, bool deep, Found* found, int depth = 0) {
    // The depth limit ends the search if submenus lead back to a menu already searched. When the
    // result is false, found is left as it was.
    MenuState* state = StateOf(menu);
    if (state == nullptr || depth > 32) {
        return false;
    }
    for (std::size_t i = 0; i < state->items.size(); ++i) {
        const Item& item = state->items[i];
        if (item.id == id) {
            *found = Found{menu, i};
            return true;
        }
        // With items 1 and 5, where item 1 has a submenu that also holds a 5, a deep search for 5
        // gives the one in the submenu; a shallow one gives the second item.
        if (deep && (item.style & MIS_SUBMENU) != 0 &&
            Find(item.submenu, id, true, found, depth + 1)) {
            return true;
        }
    }
    return false;
}

// Needs the result of a successful Find. The position is the one in the menu that holds the item,
// which after a deep search may not be the menu that was asked.
void Fill(MENUITEM* mi, const Found& f) {
    const Item& item = StateOf(f.menu)->items[f.index];
    mi->iPosition = static_cast<SHORT>(f.index);
    mi->afStyle = item.style;
    mi->afAttribute = item.attribute;
    mi->id = item.id;
    mi->hwndSubMenu = item.submenu;
    mi->hItem = item.hItem;
}

// The submenu becomes this menu's: owned by it, so that its commands find their way.
void Adopt(HWND menu, HWND submenu) {
    // Anything that is not a menu is passed over, so MM_SETITEM can call this with NULLHANDLE for
    // an item without a submenu.
    if (Window* s = FindWindow(submenu); s != nullptr && IsMenuWindow(submenu)) {
        s->owner = menu;
    }
}

// Returns the new item's position, or MIT_ERROR. The checks come before the first change, so a
// refused item leaves the menu and the submenu's owner untouched.
MRESULT Insert(HWND hwnd, MenuState& state, const MENUITEM* mi, PCSZ text) {
    if (mi == nullptr) {
        return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
    }
    Item item;
    item.id = mi->id;
    item.style = mi->afStyle;
    item.attribute = mi->afAttribute;
    item.hItem = mi->hItem;
    // Text given with a separator or a bitmap item is dropped. A null text becomes an empty one,
    // which makes a plain item a gap.
    item.text = text != nullptr && (mi->afStyle & (MIS_SEPARATOR | MIS_BITMAP)) == 0 ? text : "";
    if ((item.style & MIS_SUBMENU) != 0) {
        // The submenu must exist already, and a menu cannot be its own submenu.
        if (!IsMenuWindow(mi->hwndSubMenu) || mi->hwndSubMenu == hwnd) {
            return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
        }
        item.submenu = mi->hwndSubMenu;
        Adopt(hwnd, item.submenu);
    }
    const std::size_t count = state.items.size();
    // A negative position or one past the end appends. With three items, 1 inserts before the
    // second, while 3, 7 and -1 all add a fourth.
    std::size_t at = count;
    if (mi->iPosition >= 0 && static_cast<std::size_t>(mi->iPosition) < count) {
        at = static_cast<std::size_t>(mi->iPosition);
    }
    QWidget* widget = MenuWidget(hwnd);
    item.action = new QAction(widget);
    // The neighbour is read before the vector changes, while index at still means the item that
    // will follow. Qt appends when it is null.
    QAction* before = at < count ? state.items[at].action : nullptr;
    widget->insertAction(before, item.action);
    QAction* action = item.action;
    // The lambda keeps the handle and the action, not the item, whose address changes as the
    // vector moves. With the action as context the connection ends when the action is deleted, and
    // Chosen looks the menu up afresh.
    QObject::connect(action, &QAction::triggered, action, [hwnd, action] {
        RouteScope scope;
        Guarded([&] { Chosen(hwnd, action); });
    });
    state.items.insert(state.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    // The local item has been moved from, so the one in the vector must be used.
    Show(state.items[at]);
    return MRFROMSHORT(static_cast<USHORT>(at));
}

// Cuts the action's link to the submenu's widget, which may be about to go or to be used
// elsewhere.
void Detach(Item& item) {
    if (item.action != nullptr) {
        item.action->setMenu(static_cast<QMenu*>(nullptr));
    }
}

// Serves both deleting, which destroys the submenu, and removing, which keeps it. The result is
// the number of items left in the menu that held the item: deleting one of four in a submenu gives
// 3, whatever the bar has. If nothing is found, it is the unchanged count of the menu asked.
MRESULT Delete(HWND hwnd, MPARAM mp1, bool destroySubmenu) {
    Found f;
    if (!Find(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &f)) {
        MenuState* own = StateOf(hwnd);
        return MRFROMSHORT(static_cast<USHORT>(own != nullptr ? own->items.size() : 0));
    }
    MenuState* state = StateOf(f.menu);
    // The item leaves the vector before its submenu is destroyed, because that destruction comes
    // back through Destroying, which goes over the owner's items looking for the submenu.
    Item item = std::move(state->items[f.index]);
    state->items.erase(state->items.begin() + static_cast<std::ptrdiff_t>(f.index));
    Detach(item);
    // Deleting the action also takes it out of the widget.
    delete item.action;
    if (item.submenu != NULLHANDLE) {
        if (destroySubmenu) {
            WinDestroyWindow(item.submenu);
        } else if (Window* s = FindWindow(item.submenu)) {
            // A submenu that is kept has no owner from here on, so its commands go nowhere until
            // another menu adopts it.
            s->owner = NULLHANDLE;
        }
    }
    return MRFROMSHORT(static_cast<USHORT>(state->items.size()));
}

// The items of a destroyed menu let go of their submenus' widgets first; a destroyed submenu
// leaves the item that held it without a menu.
void Destroying(HWND hwnd, MenuState& state) {
    // Destroying a submenu here calls this function again for it, and that call edits the matching
    // item of this menu. It changes the item in place and erases nothing, so the loop's iterators
    // stay good.
    for (Item& item : state.items) {
        Detach(item);
        // A submenu that is a child of this menu goes with its parent's windows; only one created
        // under another parent has to be destroyed by hand.
        if (item.submenu != NULLHANDLE && FindWindow(item.submenu) != nullptr &&
            WinQueryWindow(item.submenu, QW_PARENT) != hwnd) {
            WinDestroyWindow(item.submenu);
        }
    }
    const Window* w = FindWindow(hwnd);
    if (w != nullptr && IsMenuWindow(w->owner)) {
        if (MenuState* holder = StateOf(w->owner)) {
            for (Item& item : holder->items) {
                if (item.submenu == hwnd) {
                    Detach(item);
                    item.submenu = NULLHANDLE;
                    // Without this bit the item is an ordinary one, so Chosen no longer takes it
                    // for a submenu.
                    item.style &= static_cast<USHORT>(~MIS_SUBMENU);
                }
            }
        }
    }
}

// Qt gives the innermost popup first, so submenus close before the menu that opened them. A popup
// that is not one of these menus ends the loop, and the count of 16 keeps a popup that refuses to
// close from holding it forever.
void CloseOpenMenus() {
    for (int guard = 0; guard < 16; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr || dynamic_cast<PopupBase*>(popup) == nullptr) {
            return;
        }
        popup->close();
    }
}

MRESULT MenuProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = FindWindow(hwnd);
    MenuState* state = StateOf(hwnd);
    if (w == nullptr || state == nullptr) {
        return nullptr;
    }
    switch (msg) {
    case MM_INSERTITEM:
        return Insert(hwnd, *state, static_cast<const MENUITEM*>(PVOIDFROMMP(mp1)),
                      static_cast<PCSZ>(PVOIDFROMMP(mp2)));
    case MM_DELETEITEM:
        return Delete(hwnd, mp1, true);
    case MM_REMOVEITEM:
        return Delete(hwnd, mp1, false);
    case MM_QUERYITEM: {
        Found f;
        auto* mi = static_cast<MENUITEM*>(PVOIDFROMMP(mp2));
        if (mi == nullptr || !Find(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &f)) {
            return MRFROMLONG(FALSE);
        }
        Fill(mi, f);
        return MRFROMLONG(TRUE);
    }
    case MM_SETITEM: {
        Found f;
        auto* mi = static_cast<const MENUITEM*>(PVOIDFROMMP(mp2));
        // The id comes from the structure; mp1 gives only the search flag.
        if (mi == nullptr || !Find(hwnd, mi->id, SHORT2FROMMP(mp1) != 0, &f)) {
            return MRFROMLONG(FALSE);
        }
        Item& item = StateOf(f.menu)->items[f.index];
        // Checked before the first assignment, so a refused call changes nothing.
        if ((mi->afStyle & MIS_SUBMENU) != 0 && !IsMenuWindow(mi->hwndSubMenu)) {
            return MRFROMLONG(FALSE);
        }
        // The text and the position stay as they are: iPosition is not read, and text has its own
        // message.
        item.style = mi->afStyle;
        item.attribute = mi->afAttribute;
        item.hItem = mi->hItem;
        item.submenu = (mi->afStyle & MIS_SUBMENU) != 0 ? mi->hwndSubMenu : NULLHANDLE;
        Adopt(f.menu, item.submenu);
        Show(item);
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMCOUNT:
        return MRFROMSHORT(static_cast<USHORT>(state->items.size()));
    case MM_SETITEMTEXT: {
        Found f;
        // Submenus are searched in any case for the text messages; mp1's high half is not a search
        // flag here.
        if (!Find(hwnd, SHORT1FROMMP(mp1), true, &f)) {
            return MRFROMLONG(FALSE);
        }
        Item& item = StateOf(f.menu)->items[f.index];
        const auto* text = static_cast<PCSZ>(PVOIDFROMMP(mp2));
        item.text = text != nullptr ? text : "";
        Show(item);
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYITEMTEXT: {
        Found f;
        auto* buffer = static_cast<PCH>(PVOIDFROMMP(mp2));
        // The high half of mp1 is the buffer's size, which leaves no room for a search flag.
        const LONG size = SHORT2FROMMP(mp1);
        if (!Find(hwnd, SHORT1FROMMP(mp1), true, &f)) {
            // A caller that ignores the result still finds an empty string in its buffer.
            if (buffer != nullptr && size > 0) {
                buffer[0] = '\0';
            }
            return MRFROMSHORT(0);
        }
        return MRFROMSHORT(static_cast<USHORT>(
            CopyOut(std::string_view(StateOf(f.menu)->items[f.index].text), size, buffer)));
    }
    case MM_QUERYITEMTEXTLENGTH: {
        Found f;
        if (!Find(hwnd, SHORT1FROMMP(mp1), true, &f)) {
            return MRFROMSHORT(0);
        }
        return MRFROMSHORT(static_cast<USHORT>(StateOf(f.menu)->items[f.index].text.size()));
    }
    case MM_ITEMPOSITIONFROMID: {
        Found f;
        if (!Find(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &f)) {
            return MRFROMSHORT(static_cast<USHORT>(MIT_NONE));
        }
        // After a deep search this is the position in the submenu that holds the item, not in
        // hwnd.
        return MRFROMSHORT(static_cast<USHORT>(f.index));
    }
    case MM_ITEMIDFROMPOSITION: {
        // Read as signed, so 0xFFFF becomes -1 and is refused like any other position outside the
        // menu.
        const SHORT at = static_cast<SHORT>(SHORT1FROMMP(mp1));
        if (at < 0 || static_cast<std::size_t>(at) >= state->items.size()) {
            return MRFROMSHORT(static_cast<USHORT>(MIT_ERROR));
        }
        return MRFROMSHORT(state->items[static_cast<std::size_t>(at)].id);
    }
    case MM_QUERYITEMATTR: {
        Found f;
        if (!Find(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &f)) {
            return MRFROMSHORT(0);
        }
        return MRFROMSHORT(
            static_cast<USHORT>(StateOf(f.menu)->items[f.index].attribute & SHORT1FROMMP(mp2)));
    }
    case MM_SETITEMATTR: {
        Found f;
        if (!Find(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &f)) {
            return MRFROMLONG(FALSE);
        }
        Item& item = StateOf(f.menu)->items[f.index];
        const USHORT mask = SHORT1FROMMP(mp2);
        // Only the bits in the mask change. With attribute 6, mask 3 and value 5, 6 keeps its bit
        // 4, 5 gives its bit 1, and the result is 5.
        item.attribute = static_cast<USHORT>((item.attribute & ~mask) | (SHORT2FROMMP(mp2) & mask));
        Show(item);
        return MRFROMLONG(TRUE);
    }
    case MM_ISITEMVALID: {
        Found f;
        if (!Find(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &f)) {
            return MRFROMLONG(FALSE);
        }
        return MRFROMLONG((StateOf(f.menu)->items[f.index].attribute & MIA_DISABLED) == 0);
    }
    case MM_STARTMENUMODE:
        // Only a bar reacts: its first enabled item that is no separator becomes active. Gaps are
        // passed over, as Show disables them. A popup answers TRUE and does nothing.
        if (auto* bar = dynamic_cast<BarBase*>(w->widget)) {
            for (const Item& item : state->items) {
                if (item.action->isEnabled() && !item.action->isSeparator()) {
                    bar->setActiveAction(item.action);
                    break;
                }
            }
        }
        return MRFROMLONG(TRUE);
    case MM_ENDMENUMODE:
        CloseOpenMenus();
        return MRFROMLONG(TRUE);
    case MM_SELECTITEM: {
        Found f;
        if (!Find(hwnd, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1) != 0, &f)) {
            return MRFROMLONG(FALSE);
        }
        QAction* action = StateOf(f.menu)->items[f.index].action;
        // A popup is highlighted only while it is on screen; for a hidden one the answer is still
        // TRUE.
        if (auto* bar = dynamic_cast<BarBase*>(FindWindow(f.menu)->widget)) {
            bar->setActiveAction(action);
        } else if (QMenu* menu = QMenuOf(f.menu); menu != nullptr && menu->isVisible()) {
            menu->setActiveAction(action);
        }
        return MRFROMLONG(TRUE);
    }
    case MM_QUERYSELITEMID: {
        QAction* active = nullptr;
        if (auto* bar = dynamic_cast<BarBase*>(w->widget)) {
            active = bar->activeAction();
        } else if (QMenu* menu = QMenuOf(hwnd)) {
            active = menu->activeAction();
        }
        // Looks at this menu's own items only, so an item active in an open submenu is not
        // reported here.
        for (const Item& item : state->items) {
            if (active != nullptr && item.action == active) {
                return MRFROMSHORT(item.id);
            }
        }
        return MRFROMSHORT(static_cast<USHORT>(MIT_NONE));
    }
    case WM_DESTROY:
        // The widget, and the items in it, still exist at this point, which the clean-up needs.
        Destroying(hwnd, *state);
        return nullptr;
    case WM_CHAR:
        // An open menu takes every key; none goes on to the owner.
        return MRFROMLONG(RunQtBase(hwnd, msg, mp1, mp2) ? TRUE : FALSE);
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
        return DefaultWindowParams(*w, msg, static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
    default:
        return ControlDefault(hwnd, msg, mp1, mp2);
    }
}

WindowLink* MakeMenu(Window&, QWidget* parent, const CREATESTRUCT& cs) {
    if ((cs.flStyle & MS_ACTIONBAR) != 0) {
        auto* bar = new BarWidget(parent);
        // Keeps the bar inside its window on platforms that would otherwise move it to a bar of
        // their own at the screen's edge.
        bar->setNativeMenuBar(false);
        bar->setFocusPolicy(Qt::NoFocus);
        return bar;
    }
    auto* menu = new PopupWidget(parent);
    // Qt would by default hide separators that are doubled or stand at an end; here each item
    // stays visible.
    menu->setSeparatorsCollapsible(false);
    return menu;
}

// Makes the menu window, then adds the template's items in order, building each submenu on the
// way. It returns NULLHANDLE when the window cannot be made or the nesting passes 16 levels.
HWND Build(HWND parent, HWND owner, const MenuTemplate& t, ULONG id, ULONG style, int depth) {
    if (depth > 16) {
        return NULLHANDLE;
    }
    // A menu is never a window of the desktop's own: Qt shows it as a popup when it opens.
    if (parent == HWND_DESKTOP) {
        // Only the parent is replaced; the owner, which gets the commands, stays as given.
        parent = HWND_OBJECT;
    }
    const HWND menu = WinCreateWindow(parent, WC_MENU, nullptr, style, 0, 0, 0, 0, owner, HWND_TOP,
                                      id, nullptr, nullptr);
    if (menu == NULLHANDLE) {
        return NULLHANDLE;
    }
    for (const MenuItemTemplate& it : t.items) {
        MENUITEM mi{MIT_END, it.style, it.attribute, it.id, NULLHANDLE, 0};
        if (it.submenu != nullptr) {
            mi.afStyle |= MIS_SUBMENU;
            // The submenu comes first because Insert accepts only an existing menu. As a child of
            // this menu it is also one that Destroying leaves to go with its parent.
            mi.hwndSubMenu = Build(menu, menu, *it.submenu, it.id, it.submenu->style, depth + 1);
            if (mi.hwndSubMenu == NULLHANDLE) {
                // Insert would refuse the whole item with the bit set and no submenu, so it goes
                // in as an ordinary item.
                mi.afStyle &= static_cast<USHORT>(~MIS_SUBMENU);
            }
        }
        // Sent, not posted: mi is on the stack and must be read before the next round.
        WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&mi), MPFROMP(it.text));
    }
    return menu;
}

// --- accelerator tables ------------------------------------------------------------------

struct AccelObject {
    // The order counts, since the first entry that matches a key wins.
    std::vector<ACCEL> entries;
};

HandleTable<AccelObject, kAccelHandle> g_accels;
// The table for frames that have none of their own.
HACCEL g_queueAccel = NULLHANDLE;

bool Matches(const ACCEL& a, USHORT fs, USHORT ch, USHORT vk, UCHAR scan) {
    // Ctrl and Alt must agree both ways: an entry without Ctrl does not match when Ctrl is held.
    if (((a.fs & AF_CONTROL) != 0) != ((fs & KC_CTRL) != 0) ||
        ((a.fs & AF_ALT) != 0) != ((fs & KC_ALT) != 0)) {
        return false;
    }
    const bool shift = (fs & KC_SHIFT) != 0;
    // For a character, Shift may be held though the entry does not ask for it, since Shift can be
    // what produces the character. An entry for Ctrl and s thus matches Ctrl+Shift+S. Virtual keys
    // are stricter below: F3 does not match Shift+F3.
    if ((a.fs & AF_SHIFT) != 0 && !shift) {
        return false;
    }
    if ((a.fs & AF_VIRTUALKEY) != 0) {
        return (fs & KC_VIRTUALKEY) != 0 && vk == a.key && ((a.fs & AF_SHIFT) != 0) == shift;
    }
    if ((a.fs & AF_SCANCODE) != 0) {
        return (fs & KC_SCANCODE) != 0 && scan == a.key;
    }
    if ((a.fs & AF_CHAR) != 0 && (fs & KC_CHAR) != 0) {
        // The letters of a character accelerator count in either case.
        const auto lower = [](USHORT c) {
            return c >= 'A' && c <= 'Z' ? static_cast<USHORT>(c - 'A' + 'a') : c;
        };
        return lower(ch) == lower(a.key);
    }
    return false;
}

void SendKey(QWidget* target, int key);

// A menu bar with none of its menus open.
bool IsIdleActionBar(HWND hwnd) {
    const Window* w = FindWindow(hwnd);
    // Any open popup of the application counts, not just one of this bar's menus.
    return w != nullptr && IsMenuWindow(hwnd) && (w->style & MS_ACTIONBAR) != 0 &&
           QApplication::activePopupWidget() == nullptr;
}

// The keys a focused text control uses for its own editing: they stay with it even when an
// accelerator table has them (Delete deletes a character in a field, Ctrl+Z undoes typing).
bool EditingKey(HWND focus, USHORT fs, USHORT ch, USHORT vk) {
    char cls[32] = {};
    WinQueryClassName(focus, sizeof cls, cls);
    const std::string_view name(cls);
    if (name != std::string_view(WC_ENTRYFIELD) && name != std::string_view(WC_MLE) &&
        name != std::string_view(WC_SPINBUTTON)) {
        return false;
    }
    // Alt combinations are not typing here, so accelerators get them.
    if ((fs & KC_ALT) != 0) {
        return false;
    }
    // With Ctrl held, only the six letters listed below stay with the field; Ctrl+S, for one, goes
    // on to the accelerators.
    if ((fs & KC_CTRL) != 0) {
        const USHORT c = ch >= 'A' && ch <= 'Z' ? static_cast<USHORT>(ch - 'A' + 'a') : ch;
        return (fs & KC_CHAR) != 0 &&
               std::string_view("zyxcva").find(char(c)) != std::string_view::npos;
    }
    // A key without a virtual code is typing if it has a character, so an accelerator on a bare
    // letter does not fire in a text field.
    if ((fs & KC_VIRTUALKEY) == 0) {
        return (fs & KC_CHAR) != 0;
    }
    // Shift makes no difference, so Shift+Insert stays as well. Function keys, Enter, Tab, Up and
    // Down are left to the accelerators.
    switch (vk) {
    case VK_DELETE:
    case VK_BACKSPACE:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END:
    case VK_INSERT:
        return true;
    default:
        return false;
    }
}

// Tells whether an accelerator takes the key, and posts its command only when act is true. With
// act false it changes nothing, so the same key can be asked about first and acted on later.
bool Translate(HWND focus, MPARAM mp1, MPARAM mp2, bool act) {
    const USHORT fs = SHORT1FROMMP(mp1);
    // An open menu takes every key; the menu bar, which holds the focus after a click on it
    // until the user goes back to the window, does not: the window's keys work meanwhile.
    if ((fs & KC_KEYUP) != 0 || FindWindow(focus) == nullptr ||
        (IsMenuWindow(focus) && !IsIdleActionBar(focus))) {
        return false;
    }
    if (EditingKey(focus, fs, SHORT1FROMMP(mp2) & 0xFF, SHORT2FROMMP(mp2))) {
        return false;
    }
    const HWND top = TopLevelOf(focus);
    const Window* frame = FindWindow(top);
    if (frame == nullptr) {
        return false;
    }
    // The frame's own table replaces the queue's and is not added to it: a key missing from the
    // frame's table is not looked for in the other.
    const AccelObject* table = g_accels.Find(frame->accel);
    if (table == nullptr) {
        table = g_accels.Find(g_queueAccel);
    }
    if (table == nullptr) {
        return false;
    }
    const USHORT ch = SHORT1FROMMP(mp2) & 0xFF;
    const USHORT vk = SHORT2FROMMP(mp2);
    for (const ACCEL& a : table->entries) {
        if (!Matches(a, fs, ch, vk, CHAR4FROMMP(mp1))) {
            continue;
        }
        if (act) {
            if (IsIdleActionBar(focus)) {
                // Out of the bar's keyboard state first, the focus back where it was.
                SendKey(FindWindow(focus)->widget, Qt::Key_Escape);
            }
            // The same precedence as for menu items, so a shortcut and its item can send the same
            // kind of message.
            const ULONG msg = (a.fs & AF_SYSCOMMAND) != 0 ? WM_SYSCOMMAND
                              : (a.fs & AF_HELP) != 0     ? WM_HELP
                                                          : WM_COMMAND;
            // The command goes to the top-level window, whichever control has the focus.
            WinPostMsg(top, msg, MPFROMSHORT(a.cmd), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
        }
        return true;
    }
    return false;
}

// F10 takes the keyboard to the window's menu bar, its first menu open, as on the desktops
// that have the key for it; the menus' mnemonics are then a letter each, without Alt.
bool MenuBarKey(HWND focus, MPARAM mp1, MPARAM mp2) {
    // Only a bare F10 press counts; with Shift, Ctrl or Alt it is left to others.
    const USHORT fs = SHORT1FROMMP(mp1);
    if ((fs & (KC_KEYUP | KC_SHIFT | KC_CTRL | KC_ALT)) != 0 || (fs & KC_VIRTUALKEY) == 0 ||
        SHORT2FROMMP(mp2) != VK_F10 || FindWindow(focus) == nullptr || IsMenuWindow(focus)) {
        return false;
    }
    // Qt tells the context-menu key apart from F10; that one is the container's.
    if (const QKeyEvent* e = FilteredKeyEvent(); e != nullptr && e->key() == Qt::Key_Menu) {
        return false;
    }
    // FrameControls gives the bar the id FID_MENU, which is how it is found here.
    Window* bar = FindWindow(WinWindowFromID(TopLevelOf(focus), FID_MENU));
    auto* b = bar != nullptr ? dynamic_cast<BarBase*>(bar->widget) : nullptr;
    if (b == nullptr) {
        return false;
    }
    // Plain commands on the bar and disabled menus are passed over. If no item is left the key is
    // not taken and goes on.
    for (QAction* action : b->actions()) {
        if (action->isVisible() && action->isEnabled() && action->menu() != nullptr) {
            b->setActiveAction(action);
            return true;
        }
    }
    return false;
}

// The accelerators come first, so a table with an entry for F10 keeps that key from the menu bar.
bool AccelFilter(HWND focus, MPARAM mp1, MPARAM mp2) {
    return Translate(focus, mp1, mp2, true) || MenuBarKey(focus, mp1, mp2);
}

// Answers for accelerators only and posts nothing; the menu bar's F10 is not part of it.
bool AccelClaim(HWND focus, MPARAM mp1, MPARAM mp2) {
    return Translate(focus, mp1, mp2, false);
}

// One resource id serves both the menu and the accelerator table. A frame whose resource is not
// found goes without that part.
void FrameControls(HWND frame, ULONG flags, HMODULE hmod, ULONG id) {
    if ((flags & FCF_MENU) != 0) {
        if (const MenuTemplate* t = QueryMenuResource(hmod, id)) {
            const HWND bar = Build(frame, frame, *t, FID_MENU, MS_ACTIONBAR, 0);
            WinShowWindow(bar, TRUE);
        }
    }
    if ((flags & FCF_ACCELTABLE) != 0) {
        if (const HACCEL table = WinLoadAccelTable(AnchorBlock(), hmod, id)) {
            WinSetAccelTable(AnchorBlock(), table, frame);
        }
    }
}

void SendKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // Handling the press may destroy the widget; the guard is then null and the release is not
    // sent.
    QPointer<QWidget> guard(target);
    QCoreApplication::sendEvent(target, &press);
    if (guard) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(guard, &release);
    }
}

} // namespace

bool IsMenuWindow(HWND hwnd) {
    const Window* w = FindWindow(hwnd);
    return w != nullptr && w->cls != nullptr && w->cls->name == WC_MENU;
}

// Searches depth first, adding a step on the way in and taking it off when a branch fails. For an
// Open item in a File menu the path is the bar with File's action, then the File menu with Open's.
// On failure the path is as it was on entry.
bool MenuPathToId(HWND menu, USHORT id, std::vector<MenuStep>* path) {
    MenuState* state = StateOf(menu);
    if (state == nullptr || path->size() > 32) {
        return false;
    }
    for (const Item& item : state->items) {
        path->push_back(MenuStep{menu, item.action});
        // Gaps and separators do not count as targets even if they have the id, unlike in Find.
        if (item.id == id && !IsGap(item) && (item.style & MIS_SEPARATOR) == 0) {
            return true;
        }
        if ((item.style & MIS_SUBMENU) != 0 && MenuPathToId(item.submenu, id, path)) {
            return true;
        }
        path->pop_back();
    }
    return false;
}

// Goes down one level per text, taking the first item with that text. The comparison is with the
// text as the application gave it, mnemonic mark included. On failure the steps already found stay
// in the path, unlike in MenuPathToId.
bool MenuPathToTexts(HWND menu, const std::vector<std::string>& texts,
                     std::vector<MenuStep>* path) {
    HWND current = menu;
    for (std::size_t level = 0; level < texts.size(); ++level) {
        MenuState* state = StateOf(current);
        if (state == nullptr) {
            return false;
        }
        const Item* found = nullptr;
        for (const Item& item : state->items) {
            if (item.text == texts[level] && (item.style & MIS_SEPARATOR) == 0) {
                found = &item;
                break;
            }
        }
        if (found == nullptr) {
            return false;
        }
        path->push_back(MenuStep{current, found->action});
        // Only the levels before the last need a submenu; the last text may name any item but a
        // separator.
        if (level + 1 < texts.size()) {
            if ((found->style & MIS_SUBMENU) == 0) {
                return false;
            }
            current = found->submenu;
        }
    }
    return !path->empty();
}

QMenu* PopupWidget(HWND menu) {
    return QMenuOf(menu);
}

bool BarItemRect(HWND bar, QAction* action, RECTL* rect) {
    Window* w = FindWindow(bar);
    auto* b = w != nullptr ? dynamic_cast<BarBase*>(w->widget) : nullptr;
    if (b == nullptr) {
        return false;
    }
    // Empty for an action that the bar does not show. The bar's height is needed to turn Qt's
    // top-down rectangle into one measured from the bottom.
    const QRect r = b->actionGeometry(action);
    if (r.isEmpty()) {
        return false;
    }
    *rect = FromQtRect(b->height(), r);
    return true;
}

// The window procedure, the frame controls and the key functions are local to this file and
// reached from outside only through these registrations, so they must be made before a menu is
// created.
void RegisterMenuClass() {
    RegisterBuiltinClass(WC_MENU, MenuProc, 0, 4, MakeMenu);
    AddFrameControlHook(FrameControls);
    AddKeyFilter(AccelFilter);
    AddKeyClaim(AccelClaim);
}

// Frames keep the handle values they had; each use looks the handle up again.
void ReleaseAccelTables() {
    for (HACCEL h : g_accels.Handles()) {
        g_accels.Remove(h);
    }
    g_queueAccel = NULLHANDLE;
}

} // namespace pm::detail

using namespace pm::detail;

// The given window becomes both parent and owner, so it is also the one that gets the menu's
// commands.
HWND WinCreateMenu(HWND hwndFrame, const MenuTemplate* pTemplate) {
    if (pTemplate == nullptr || (hwndFrame != HWND_DESKTOP && hwndFrame != HWND_OBJECT &&
                                 FindWindow(hwndFrame) == nullptr)) {
        return NULLHANDLE;
    }
    return Build(hwndFrame, hwndFrame, *pTemplate, 0, pTemplate->style, 0);
}

HWND WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu) {
    const MenuTemplate* t = QueryMenuResource(hmod, idMenu);
    if (t == nullptr || (hwndFrame != HWND_DESKTOP && hwndFrame != HWND_OBJECT &&
                         FindWindow(hwndFrame) == nullptr)) {
        return NULLHANDLE;
    }
    // The resource id also becomes the menu's window id.
    return Build(hwndFrame, hwndFrame, *t, idMenu, t->style, 0);
}

// Shows the menu and returns only when it has closed, or at once with FALSE if it could not be
// shown.
BOOL WinPopupMenu(HWND hwndParent, HWND hwndOwner, HWND hwndMenu, LONG x, LONG y, LONG idItem,
                  ULONG fs) {
    Window* w = FindWindow(hwndMenu);
    QPointer<QMenu> menu = QMenuOf(hwndMenu);
    if (w == nullptr || menu == nullptr ||
        (hwndParent != HWND_DESKTOP && FindWindow(hwndParent) == nullptr)) {
        return FALSE;
    }
    // The owner is set anew at each call, so one menu can serve several windows in turn. With an
    // unknown owner the menu still opens, but its choices are sent to no one.
    w->owner = FindWindow(hwndOwner) != nullptr ? hwndOwner : NULLHANDLE;
    POINTL pt{x, y};
    WinMapWindowPoints(hwndParent, HWND_DESKTOP, &pt, 1);
    const QRect screen = ScreenRect();
    // Desktop points count up from the bottom, Qt's down from the top. On a screen 1080 high that
    // starts at 0, a y of 100 becomes 1080 - 1 - 100 = 979, and 0 becomes 1079, the last row.
    const QPoint global(screen.x() + pt.x, screen.y() + screen.height() - 1 - pt.y);
    QAction* at = nullptr;
    if ((fs & (PU_POSITIONONITEM | PU_SELECTITEM)) != 0) {
        Found f;
        // Only the menu's own items are looked at. An id that is not there leaves the popup
        // without a chosen item, but does not stop it.
        if (Find(hwndMenu, static_cast<USHORT>(idItem), false, &f)) {
            at = StateOf(hwndMenu)->items[f.index].action;
        }
    }
    ModalLoop loop(ModalKind::Menu);
    // The connection's context. It is declared after the loop and so destroyed before it, which
    // keeps a later hide from calling a loop that is gone.
    QObject guard;
    // Connected before the menu opens, so that no hide is missed.
    QObject::connect(menu, &QMenu::aboutToHide, &guard, [&loop] { loop.End(); });
    menu->popup(global, (fs & PU_POSITIONONITEM) != 0 ? at : nullptr);
    // Without this the loop would wait for the closing of a menu that never opened.
    if (!menu->isVisible()) {
        return FALSE;
    }
    if (at != nullptr && (fs & PU_SELECTITEM) != 0) {
        menu->setActiveAction(at);
    }
    ModalStart start;
    start.kind = ModalKind::Menu;
    start.loop = &loop;
    start.window = hwndMenu;
    start.widget = menu;
    // Closing the menus hides this one, and that ends the loop through the connection above.
    start.cancel = [] { CloseOpenMenus(); };
    loop.Run(ScriptedAnswer(start));
    return TRUE;
}

HACCEL WinCreateAccelTable(HAB hab, const AccelTable* pTable) {
    if (hab == NULLHANDLE || hab != AnchorBlock() || pTable == nullptr) {
        return NULLHANDLE;
    }
    auto table = std::make_unique<AccelObject>();
    // The entries are copied, so the table does not depend on the caller's structure afterwards.
    table->entries.assign(pTable->entries.begin(), pTable->entries.end());
    return g_accels.Add(std::move(table));
}

HACCEL WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable) {
    // Each load makes a table of its own with its own handle. A null resource is turned into
    // NULLHANDLE by the call.
    return WinCreateAccelTable(hab, QueryAccelTableResource(hmod, idAccelTable));
}

// Clears the queue's handle if it was this table, but does not visit the frames: one that still
// names it finds no table and falls back to the queue's.
BOOL WinDestroyAccelTable(HACCEL haccel) {
    if (!g_accels.Remove(haccel)) {
        return FALSE;
    }
    if (g_queueAccel == haccel) {
        g_queueAccel = NULLHANDLE;
    }
    return TRUE;
}

// Sets the table of a frame, or the queue's when no frame is given. A null table is allowed and
// takes the present one away.
BOOL WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame) {
    if (hab == NULLHANDLE || hab != AnchorBlock() ||
        (haccel != NULLHANDLE && g_accels.Find(haccel) == nullptr)) {
        return FALSE;
    }
    if (hwndFrame == NULLHANDLE) {
        g_queueAccel = haccel;
        return TRUE;
    }
    Window* w = FindWindow(hwndFrame);
    if (w == nullptr) {
        return FALSE;
    }
    w->accel = haccel;
    return TRUE;
}

// Reports a table only while it exists, so the handle of a destroyed one reads as NULLHANDLE. A
// frame without its own table also gives NULLHANDLE, even when the queue's table is in effect for
// it.
HACCEL WinQueryAccelTable(HAB hab, HWND hwndFrame) {
    if (hab == NULLHANDLE || hab != AnchorBlock()) {
        return NULLHANDLE;
    }
    if (hwndFrame == NULLHANDLE) {
        return g_accels.Find(g_queueAccel) != nullptr ? g_queueAccel : NULLHANDLE;
    }
    const Window* w = FindWindow(hwndFrame);
    return w != nullptr && g_accels.Find(w->accel) != nullptr ? w->accel : NULLHANDLE;
}
