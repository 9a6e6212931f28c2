/*
 * Lays out the password generator and the password check as constant dialog templates and
 * registers both. Shared style sets come first, then each dialog's item array, then the template
 * that gives its id, title, frame and size and points to the items. Positions are in dialog units
 * from the lower left, so the top row has the largest y.
 */
#include "pm/controls.h"
#include "pm/gpi.h"
#include "pm/resources.h"
#include "resources/parts.h"
#include "resources/tool_ids.h"

namespace {

// No WS_TABSTOP, so Tab passes over labels. DT_MNEMONIC is missing too; a label that marks a
// letter adds it, as ~Length does.
constexpr ULONG kLabel = SS_TEXT | DT_LEFT | DT_VCENTER | WS_VISIBLE;
constexpr ULONG kEntry = ES_MARGIN | ES_AUTOSCROLL | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kPush = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
// An auto check box toggles itself when clicked, so the dialog's code only has to read its state.
constexpr ULONG kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE;
constexpr ULONG kSpin = SPBS_NUMERICONLY | SPBS_JUSTRIGHT | SPBS_MASTER | WS_TABSTOP | WS_VISIBLE;

// Fixed labels have id 0; the strength line has its own id and starts empty, so its text can be
// set at run time. The passphrase row reads as one phrase with gaps of 4: the check box ends at 8
// + 72 = 80, the spin button runs from 84 to 120, "words" starts at 124.
constexpr DialogItem kGeneratorItems[] = {
    {0, WC_STATIC, "Password", kLabel, 8, 130, 40, 10},
    {IDC_GENERATOR_RESULT, WC_ENTRYFIELD, "", kEntry, 52, 130, 104, 10},
    {IDC_GENERATOR_AGAIN, WC_BUTTON, "~New", kPush, 162, 128, 36, 13},
    {0, WC_STATIC, "~Length", kLabel | DT_MNEMONIC, 8, 110, 40, 10},
    {IDC_GENERATOR_LENGTH, WC_SPINBUTTON, "", kSpin, 52, 110, 40, 10},
    {IDC_GENERATOR_UPPER, WC_BUTTON, "~Upper case (A-Z)", kCheck, 8, 94, 92, 10},
    {IDC_GENERATOR_LOWER, WC_BUTTON, "Lo~wer case (a-z)", kCheck, 104, 94, 92, 10},
    {IDC_GENERATOR_DIGITS, WC_BUTTON, "~Digits (0-9)", kCheck, 8, 82, 92, 10},
    {IDC_GENERATOR_SYMBOLS, WC_BUTTON, "~Symbols (!#$%...)", kCheck, 104, 82, 92, 10},
    {IDC_GENERATOR_LOOKALIKES, WC_BUTTON, "~Exclude look-alikes (0 O o l 1 I |)", kCheck, 8, 68,
     188, 10},
    {IDC_GENERATOR_PHRASE, WC_BUTTON, "~Passphrase of", kCheck, 8, 52, 72, 10},
    {IDC_GENERATOR_WORDS, WC_SPINBUTTON, "", kSpin, 84, 52, 36, 10},
    {0, WC_STATIC, "words", kLabel, 124, 52, 40, 10},
    {IDC_GENERATOR_STRENGTH, WC_STATIC, "", kLabel, 8, 34, 188, 10},
    {DID_OK, WC_BUTTON, "OK", kPush, 8, 8, 40, 13},
    {DID_CANCEL, WC_BUTTON, "Cancel", kPush, 56, 8, 40, 13},
};
constexpr DialogTemplate kGeneratorDialog = {
    IDD_GENERATOR, "Generate Password", 0, FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 16, 16, 204,
    150,           kGeneratorItems};

// The list ends at 28 + 144 = 172, just below the summary at 176. Close carries DID_CANCEL, the id
// Escape also sends.
constexpr DialogItem kCheckItems[] = {
    {IDC_CHECK_SUMMARY, WC_STATIC, "", kLabel, 8, 176, 264, 10},
    {IDC_CHECK_LIST, WC_LISTBOX, "", WS_TABSTOP | WS_VISIBLE, 8, 28, 264, 144},
    {IDC_CHECK_GOTO, WC_BUTTON, "~Go to record", kPush, 8, 8, 64, 13},
    {DID_CANCEL, WC_BUTTON, "Close", kPush, 80, 8, 40, 13},
};
// FCF_SIZEBORDER lets the user resize this dialog, unlike the generator with its FCF_DLGBORDER.
constexpr DialogTemplate kCheckDialog = {IDD_PASSWORD_CHECK,
                                         "Check Passwords",
                                         0,
                                         FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER,
                                         16,
                                         16,
                                         280,
                                         192,
                                         kCheckItems};

} // namespace

void resources::detail::RegisterToolResources() {
    RegisterDialogResource(kGeneratorDialog);
    RegisterDialogResource(kCheckDialog);
}
