/*
 * Shows a dialog that makes a password from the options set in it and hands the chosen one to the
 * caller. An option change reads the controls back into a recipe, and the result field then gets a
 * new password or is emptied while the strength line gives the reason. OK reads the password back
 * from that field into g_result, because the dialog itself can return only a number;
 * RunPasswordGenerator moves it on and wipes it. The recipe and the result are shared statics, so
 * the code counts on one such dialog at a time.
 */
#include "dialogs/generator.h"

#include "base/exception.h"
#include "base/wipe.h"
#include "crypto/generator.h"
#include "dialogs/shared.h"
#include "pm/controls.h"
#include "pm/dialogs.h"
#include "resources/tool_ids.h"
#include "wordlist/wordlist.h"

#include <cmath>

namespace {

// The recipe of the last OK, for the next opening.
PasswordRecipe g_recipe;
// The password chosen at OK, until the caller takes it.
std::string g_result;
bool g_filling = false; // the dialog sets its own controls: no regeneration per change

// The options that apply only to a password of characters, turned off together for a passphrase.
// The passphrase box is not among them, since it must stay usable to switch back.
constexpr ULONG kKindBoxes[] = {IDC_GENERATOR_UPPER, IDC_GENERATOR_LOWER, IDC_GENERATOR_DIGITS,
                                IDC_GENERATOR_SYMBOLS, IDC_GENERATOR_LOOKALIKES};

bool Checked(HWND dialog, ULONG id) {
    return LONGFROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
}

void Check(HWND dialog, ULONG id, bool on) {
    WinSendDlgItemMsg(dialog, id, BM_SETCHECK, MPFROMSHORT(on ? 1 : 0), MPVOID);
}

// The word count doubles as the mode: 0 means a password of characters. With 6 in the words button
// and the passphrase box clear, words is 0 and the 6 is ignored.
PasswordRecipe RecipeOf(HWND dialog) {
    PasswordRecipe r;
    r.length = dialogs::detail::SpinButtonValue(dialog, IDC_GENERATOR_LENGTH);
    r.upper = Checked(dialog, IDC_GENERATOR_UPPER);
    r.lower = Checked(dialog, IDC_GENERATOR_LOWER);
    r.digits = Checked(dialog, IDC_GENERATOR_DIGITS);
    r.symbols = Checked(dialog, IDC_GENERATOR_SYMBOLS);
    r.excludeLookAlikes = Checked(dialog, IDC_GENERATOR_LOOKALIKES);
    r.words = Checked(dialog, IDC_GENERATOR_PHRASE)
                  ? dialogs::detail::SpinButtonValue(dialog, IDC_GENERATOR_WORDS)
                  : 0;
    return r;
}

// A new password for the options shown, and its strength; a recipe that cannot be made says
// why and leaves OK off.
void Regenerate(HWND dialog) {
    const PasswordRecipe recipe = RecipeOf(dialog);
    const bool phrase = recipe.words > 0;
    // Disabled controls keep their values, so switching the mode back finds the earlier options.
    WinEnableWindow(WinWindowFromID(dialog, IDC_GENERATOR_WORDS), phrase);
    WinEnableWindow(WinWindowFromID(dialog, IDC_GENERATOR_LENGTH), !phrase);
    for (ULONG id : kKindBoxes) {
        WinEnableWindow(WinWindowFromID(dialog, id), !phrase);
    }
    const auto words = PassphraseWords();
    const std::string problem = RecipeProblem(recipe, words.size());
    // Again goes off together with OK, since the same options would fail again; the next option
    // change comes back here and can turn both on.
    WinEnableWindow(WinWindowFromID(dialog, DID_OK), problem.empty());
    WinEnableWindow(WinWindowFromID(dialog, IDC_GENERATOR_AGAIN), problem.empty());
    if (!problem.empty()) {
        // Emptied so that a password from earlier options does not stay beside the message;
        // Confirm also refuses an empty field.
        WinSetDlgItemText(dialog, IDC_GENERATOR_RESULT, "");
        WinSetDlgItemText(dialog, IDC_GENERATOR_STRENGTH, problem.c_str());
        return;
    }
    SystemRandom random;
    std::string password = GeneratePassword(recipe, words, random);
    WinSetDlgItemText(dialog, IDC_GENERATOR_RESULT, password.c_str());
    // The field holds its own copy by now, so the local one is cleared before its memory is
    // released.
    SecureWipe(password);
    const long bits = std::lround(RecipeBits(recipe, words.size()));
    const std::string strength = "Strength: " + std::to_string(bits) + " bits";
    WinSetDlgItemText(dialog, IDC_GENERATOR_STRENGTH, strength.c_str());
}

void Open(HWND dialog) {
    // Filling the controls can send WM_CONTROL back while some still hold old values; the flag
    // keeps those from starting a Regenerate each. It must be cleared again before the user can
    // change anything.
    g_filling = true;
    WinSendDlgItemMsg(dialog, IDC_GENERATOR_RESULT, EM_SETTEXTLIMIT, MPFROMSHORT(kDialogTextLimit),
                      MPVOID);
    dialogs::detail::SetSpinButton(dialog, IDC_GENERATOR_LENGTH, PasswordRecipe::kMinLength,
                                   PasswordRecipe::kMaxLength, g_recipe.length);
    // A kept recipe with 0 words was not a passphrase, so the button starts from the default count
    // instead.
    dialogs::detail::SetSpinButton(
        dialog, IDC_GENERATOR_WORDS, PasswordRecipe::kMinWords, PasswordRecipe::kMaxWords,
        g_recipe.words > 0 ? g_recipe.words : PasswordRecipe::kDefaultWords);
    Check(dialog, IDC_GENERATOR_UPPER, g_recipe.upper);
    Check(dialog, IDC_GENERATOR_LOWER, g_recipe.lower);
    Check(dialog, IDC_GENERATOR_DIGITS, g_recipe.digits);
    Check(dialog, IDC_GENERATOR_SYMBOLS, g_recipe.symbols);
    Check(dialog, IDC_GENERATOR_LOOKALIKES, g_recipe.excludeLookAlikes);
    Check(dialog, IDC_GENERATOR_PHRASE, g_recipe.words > 0);
    g_filling = false;
    Regenerate(dialog);
}

void Confirm(HWND dialog) {
    char buffer[kDialogBufferSize] = {};
    WinQueryDlgItemText(dialog, IDC_GENERATOR_RESULT, sizeof buffer, buffer);
    // Wiped first, because the assignment may move to another buffer or leave the end of a longer
    // old text behind.
    SecureWipe(g_result);
    g_result = buffer;
    SecureWipe(buffer, sizeof buffer);
    if (g_result.empty()) {
        return; // nothing to hand over
    }
    // The options are kept only here, so a cancelled dialog leaves those of the last OK.
    g_recipe = RecipeOf(dialog);
    WinDismissDlg(dialog, 1);
}

} // namespace

MRESULT GeneratorDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        Open(hwnd);
        return MRFROMLONG(FALSE);
    case WM_CONTROL: {
        const USHORT id = SHORT1FROMMP(mp1);
        const USHORT code = SHORT2FROMMP(mp1);
        // Notification codes are numbered separately for each control class, so a code means
        // something only together with its id. The result field is left out, as its codes are not
        // clicks and Regenerate changes its text itself.
        const bool option = (id == IDC_GENERATOR_LENGTH || id == IDC_GENERATOR_WORDS)
                                ? code == SPBN_CHANGE
                                : id != IDC_GENERATOR_RESULT && code == BN_CLICKED;
        if (option && !g_filling) {
            Regenerate(hwnd);
        }
        return nullptr;
    }
    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            Confirm(hwnd);
            break;
        case IDC_GENERATOR_AGAIN:
            Regenerate(hwnd);
            break;
        default:
            // Escape arrives here as DID_CANCEL; g_result has not been filled then.
            WinDismissDlg(hwnd, 0);
            break;
        }
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

bool RunPasswordGenerator(HWND owner, std::string& password) {
    const ULONG result =
        WinDlgBox(HWND_DESKTOP, owner, GeneratorDialogProc, NULLHANDLE, IDD_GENERATOR, nullptr);
    const bool confirmed = result == 1 && !g_result.empty();
    if (confirmed) {
        // The caller's old password is wiped only after OK; on Cancel it stays as it was.
        SecureWipe(password);
        password = g_result;
    }
    // Cleared on both paths, so no copy outlives the call in the static.
    SecureWipe(g_result);
    return confirmed;
}

void ForgetGeneratorOptions() {
    g_recipe = PasswordRecipe{};
}

void GenerateIntoField(HWND dialog, ULONG fieldId) {
    std::string password;
    if (RunPasswordGenerator(dialog, password)) {
        WinSetDlgItemText(dialog, fieldId, password.c_str());
    }
    SecureWipe(password);
}
