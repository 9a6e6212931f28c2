/*
 * Checks the passwords of all records on all pages and lists the findings, from which the user can
 * pick a record to go to. RunPasswordCheck gathers the records into a CheckRun, has CheckPasswords
 * fill its lines and opens the dialog on it. The dialog procedure reaches the run through g_run,
 * and GoTo leaves the picked page and record in its choice, which is returned after the dialog
 * ends.
 */
#include "dialogs/passwordcheck.h"

#include "document/container.h"
#include "document/pagemanager.h"
#include "document_core/passwordcheck.h"
#include "pm/controls.h"
#include "pm/dialogs.h"
#include "resources/tool_ids.h"
#include "wordlist/wordlist.h"

#include <string>
#include <vector>

namespace {

// More lines than anyone reads; the rest are counted on a last line.
constexpr std::size_t kMostLines = 10000;

// The first three vectors run in parallel: index i means the same record in each, and a line's
// record is such an index. They must therefore be filled together and not be reordered.
struct CheckRun {
    std::vector<ContainerClass*> pages;    // by record
    std::vector<ContainerRecord*> records; // by record
    std::vector<CheckedRecord> checked;    // views of the records' own texts
    std::vector<PasswordCheckLine> lines;
    PasswordCheckChoice choice;
};
// Set only while the dialog runs; Open and GoTo use it without a test for null.
CheckRun* g_run = nullptr;

std::string Summary(const CheckRun& run) {
    const std::size_t n = run.checked.size();
    const std::string records = std::to_string(n) + (n == 1 ? " record" : " records");
    if (run.lines.empty()) {
        return "No reused, weak, empty or expired passwords in " + records + ".";
    }
    // The finding's number is the index, so the order reused, weak, without a password, expired
    // must match the texts below, and a fifth kind would need a larger array.
    std::size_t count[4] = {};
    for (const PasswordCheckLine& line : run.lines) {
        ++count[static_cast<int>(line.finding)];
    }
    return std::to_string(run.lines.size()) + " findings in " + records + ": " +
           std::to_string(count[0]) + " reused, " + std::to_string(count[1]) + " weak, " +
           std::to_string(count[2]) + " without a password, " + std::to_string(count[3]) +
           " expired.";
}

void Open(HWND dialog) {
    WinSetDlgItemText(dialog, IDC_CHECK_SUMMARY, Summary(*g_run).c_str());
    const HWND list = WinWindowFromID(dialog, IDC_CHECK_LIST);
    // With 10005 lines, 10000 are inserted and the last item reads "and 5 more".
    const std::size_t shown = std::min(g_run->lines.size(), kMostLines);
    for (std::size_t i = 0; i < shown; ++i) {
        const std::string text = DescribeLine(g_run->lines[i], g_run->checked);
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                   MPFROMP(text.c_str()));
    }
    if (g_run->lines.size() > shown) {
        const std::string more = "and " + std::to_string(g_run->lines.size() - shown) + " more";
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                   MPFROMP(more.c_str()));
    }
    // Without findings there is nothing to go to, so the button is off and no line is selected.
    WinEnableWindow(WinWindowFromID(dialog, IDC_CHECK_GOTO), !g_run->lines.empty());
    if (!g_run->lines.empty()) {
        WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    }
    WinSetFocus(HWND_DESKTOP, list);
}

// The selected line's record becomes the choice and the dialog ends; nothing for no line.
void GoTo(HWND dialog) {
    const auto selected = static_cast<SHORT>(
        SHORT1FROMMR(WinSendDlgItemMsg(dialog, IDC_CHECK_LIST, LM_QUERYSELECTION,
                                       MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), MPVOID)));
    // No selection gives -1. The last test is for the "more" item: with 10005 lines its index
    // 10000 is still below the number of lines, but it stands for no single one.
    if (selected < 0 || static_cast<std::size_t>(selected) >= g_run->lines.size() ||
        static_cast<std::size_t>(selected) >= kMostLines) {
        return;
    }
    const std::size_t record = g_run->lines[static_cast<std::size_t>(selected)].record;
    g_run->choice = {g_run->pages[record], g_run->records[record]};
    WinDismissDlg(dialog, 1);
}

} // namespace

MRESULT PasswordCheckDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    switch (msg) {
    case WM_INITDLG:
        Open(hwnd);
        return MRFROMLONG(TRUE); // the focus is set
    case WM_CONTROL:
        // LN_ENTER comes from Enter or a double click in the list, which thus act like the button.
        if (SHORT1FROMMP(mp1) == IDC_CHECK_LIST && SHORT2FROMMP(mp1) == LN_ENTER) {
            GoTo(hwnd);
        }
        return nullptr;
    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == IDC_CHECK_GOTO) {
            GoTo(hwnd);
        } else {
            WinDismissDlg(hwnd, 0);
        }
        return nullptr;
    default:
        return WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
}

PasswordCheckChoice RunPasswordCheck(CvPageManegerClass& pages, HWND owner) {
    CheckRun run;
    for (std::size_t i = 0; i < pages.PageCount(); ++i) {
        ContainerClass* page = pages.Page(i);
        for (ContainerRecord* r : page->Records()) {
            run.pages.push_back(page);
            run.records.push_back(r);
            // The fields go in as views, so the records must stay unchanged until the dialog has
            // ended.
            run.checked.push_back({page->Name(), r->Field(FieldDescription),
                                   r->Field(FieldPassword), r->Field(FieldExpiryDate),
                                   r->expiryCheck != 0});
        }
    }
    // The generator's word list serves here as the list of common words.
    const CommonWords words(PassphraseWords());
    run.lines = CheckPasswords(run.checked, words, Now());
    // The run lives on this function's stack. That works because WinDlgBox returns only when the
    // dialog has ended, and the pointer is cleared straight after so that it does not outlast the
    // run.
    g_run = &run;
    WinDlgBox(HWND_DESKTOP, owner, PasswordCheckDialogProc, NULLHANDLE, IDD_PASSWORD_CHECK,
              nullptr);
    g_run = nullptr;
    return run.choice;
}
