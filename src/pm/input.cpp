/*
 * Translates key presses between Qt's QKeyEvent and the two message parameters of a PM key
 * message, in both directions. KeyToMessage packs flags, scan code, character and virtual key into
 * mp1 and mp2; MessageToKey unpacks them into a new QKeyEvent. Both rely on one table of key
 * pairs, with function keys computed by offset instead. The trip is not exact: VK_MENU comes back
 * as F10, and control text such as a carriage return is rebuilt from the virtual key.
 */
#include "pm/detail/input.h"

#include "pm/detail/text.h"
#include "pm/messages.h"

#include <string>

namespace pm::detail {

namespace {

struct KeyPair {
    int qt;
    USHORT vk;
};

// Searched from the top in both directions, so the first match wins if a value appears twice. The
// Key_Menu row serves the way from Qt; QtKeyFromVk answers VK_MENU before it reaches the table.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACKSPACE},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_BACKTAB},
    {Qt::Key_Return, VK_NEWLINE},
    {Qt::Key_Enter, VK_ENTER},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CTRL},
    {Qt::Key_Alt, VK_ALT},
    {Qt::Key_AltGr, VK_ALTGRAF},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPSLOCK},
    {Qt::Key_Escape, VK_ESC},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PAGEUP},
    {Qt::Key_PageDown, VK_PAGEDOWN},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_PRINTSCRN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_ScrollLock, VK_SCRLLOCK},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_SysReq, VK_SYSRQ},
    {Qt::Key_Menu, VK_MENU},
};

// Gives 0 for a key without a virtual key, which KeyToMessage takes as "leave KC_VIRTUALKEY off".
// F3 becomes VK_F1 + 2, so the VK_F codes must stay consecutive.
USHORT VkFromQtKey(int key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        return static_cast<USHORT>(VK_F1 + (key - Qt::Key_F1));
    }
    for (const KeyPair& k : kKeys) {
        if (k.qt == key) {
            return k.vk;
        }
    }
    return 0;
}

} // namespace

Qt::KeyboardModifiers ModifiersFromShiftState(USHORT kc) {
    Qt::KeyboardModifiers mods;
    if ((kc & KC_SHIFT) != 0) {
        mods |= Qt::ShiftModifier;
    }
    if ((kc & KC_CTRL) != 0) {
        mods |= Qt::ControlModifier;
    }
    if ((kc & KC_ALT) != 0) {
        mods |= Qt::AltModifier;
    }
    return mods;
}

// Writes keypad on every call, so it must not be null. Gives 0 for an unknown code.
int QtKeyFromVk(USHORT vk, bool* keypad) {
    *keypad = vk == VK_ENTER;
    if (vk >= VK_F1 && vk < VK_F1 + 24) {
        return Qt::Key_F1 + (vk - VK_F1);
    }
    if (vk == VK_MENU) {
        return Qt::Key_F10;
    }
    for (const KeyPair& k : kKeys) {
        if (k.vk == vk) {
            return k.qt;
        }
    }
    return 0;
}

// On false, mp1 and mp2 are left unwritten, so the caller must not use them.
bool KeyToMessage(const QKeyEvent& e, MPARAM* mp1, MPARAM* mp2) {
    USHORT fs = 0;
    const Qt::KeyboardModifiers mods = e.modifiers();
    if ((mods & Qt::ShiftModifier) != 0) {
        fs |= KC_SHIFT;
    }
    if ((mods & Qt::ControlModifier) != 0) {
        fs |= KC_CTRL;
    }
    if ((mods & Qt::AltModifier) != 0) {
        fs |= KC_ALT;
    }
    if (e.type() == QEvent::KeyRelease) {
        fs |= KC_KEYUP;
    }
    if (e.isAutoRepeat()) {
        fs |= KC_PREVDOWN;
    }
    const int key = e.key();
    USHORT vk = VkFromQtKey(key);
    if (vk != 0) {
        fs |= KC_VIRTUALKEY;
    }
    USHORT ch = 0;
    const QString text = e.text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint();
    // Qt's letter key codes equal the capital ASCII letters, whatever the shift state, so the case
    // comes from KC_SHIFT: Ctrl+C gives 'a' + 2 = 'c', Ctrl+Shift+C gives 'C'.
    if ((fs & (KC_CTRL | KC_ALT)) != 0 && key >= Qt::Key_A && key <= Qt::Key_Z) {
        // With Ctrl or Alt the character is the letter itself, as accelerators expect it.
        ch = static_cast<USHORT>(((fs & KC_SHIFT) != 0 ? 'A' : 'a') + (key - Qt::Key_A));
        fs |= KC_CHAR;
    } else if ((fs & (KC_CTRL | KC_ALT)) != 0 && key >= Qt::Key_0 && key <= Qt::Key_9) {
        ch = static_cast<USHORT>('0' + (key - Qt::Key_0));
        fs |= KC_CHAR;
    } else if (printable) {
        const std::string bytes = FromQt(text);
        // A character may take two bytes, the first in the low half: 0x81 0x40 becomes 0x4081.
        // Longer text does not fit and goes without KC_CHAR.
        if (!bytes.empty() && bytes.size() <= 2) {
            ch = static_cast<unsigned char>(bytes[0]);
            if (bytes.size() == 2) {
                ch |= static_cast<USHORT>(static_cast<unsigned char>(bytes[1]) << 8);
            }
            fs |= KC_CHAR;
        }
    }
    // A key with neither character nor virtual key is still reported as long as Qt can name it.
    if (fs == 0 || (fs & (KC_CHAR | KC_VIRTUALKEY)) == 0) {
        if (key == 0 || key == Qt::Key_unknown) {
            return false;
        }
    }
    // Qt gives 0 when it has no scan code. The low 8 bits are passed on, so 0x11C arrives as 0x1C.
    const quint32 scan = e.nativeScanCode();
    if (scan != 0) {
        fs |= KC_SCANCODE;
    }
    *mp1 = MPFROMSH2CH(fs, 1, static_cast<UCHAR>(scan & 0xFF));
    *mp2 = MPFROM2SHORT(ch, vk);
    return true;
}

// Gives null when no Qt key can be derived from the message. The caller owns the event.
std::unique_ptr<QKeyEvent> MessageToKey(MPARAM mp1, MPARAM mp2) {
    const USHORT fs = SHORT1FROMMP(mp1);
    const USHORT ch = SHORT1FROMMP(mp2);
    const USHORT vk = SHORT2FROMMP(mp2);
    Qt::KeyboardModifiers mods = ModifiersFromShiftState(fs);
    int key = 0;
    QString text;
    if ((fs & KC_VIRTUALKEY) != 0) {
        bool keypad = false;
        key = QtKeyFromVk(vk, &keypad);
        if (keypad) {
            mods |= Qt::KeypadModifier;
        }
        // KeyToMessage sends these keys without KC_CHAR because their text is not printable, so
        // the text is put back here.
        if (vk == VK_NEWLINE || vk == VK_ENTER) {
            text = QStringLiteral("\r");
        } else if (vk == VK_TAB) {
            text = QStringLiteral("\t");
        } else if (vk == VK_BACKSPACE) {
            text = QStringLiteral("\b");
        } else if (vk == VK_ESC) {
            text = QString(QChar(0x1B));
        }
    }
    if ((fs & KC_CHAR) != 0) {
        char bytes[3] = {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8), 0};
        text = ToQt(std::string_view(bytes, bytes[1] != 0 ? 2 : 1));
        // Without a virtual key, the capital form of the character serves as the key: 'a' gives
        // 0x41, which is Key_A. Beyond Latin-1 it is Key_unknown, which is not 0, so the event is
        // still made and carries its text.
        if (key == 0 && !text.isEmpty()) {
            const QChar c = text.at(0).toUpper();
            key = c.unicode() < 0x100 ? static_cast<int>(c.unicode())
                                      : static_cast<int>(Qt::Key_unknown);
        }
        // Turns the plain letter back into what Qt delivers: Ctrl with 'c' gives code 3, Alt alone
        // gives no text.
        if ((fs & (KC_CTRL | KC_ALT)) != 0 && !text.isEmpty() && text.at(0).isLetter()) {
            const QChar c = text.at(0).toLower();
            text = (fs & KC_CTRL) != 0 ? QString(QChar(c.unicode() - 'a' + 1)) : QString();
        }
    }
    if (key == 0) {
        return nullptr;
    }
    const QEvent::Type type = (fs & KC_KEYUP) != 0 ? QEvent::KeyRelease : QEvent::KeyPress;
    return std::make_unique<QKeyEvent>(type, key, mods, text, (fs & KC_PREVDOWN) != 0);
}

} // namespace pm::detail
