/*
 * Puts data files on disk and runs the application against them inside the test process. SetUp
 * writes the launcher script before a test calls Start, and `started` carries the outcome to Stop,
 * which both a test and TearDown may call. The helpers between read the live windows through
 * messages or PageManager, so they need a started application. Launched instead reads a file that
 * the script leaves behind.
 */
#include "fixture.h"

#include "document_core/backup.h"
#include "document_core/datafile.h"
#include "document_core/expirywarning.h"
#include "os/files.h"
#include "pm/container.h"
#include "pm/menu.h"
#include "pm/notebook.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

// Only the pages: DataFile adds the XML header and root element. Tests compare descriptions in
// this order. Mail and Shop carry past expiry dates, but Shop switches its check off; Router has
// no dates, serial number or memo.
const char* const kSmallFile =
    "<Page name=\"Web\" info=\"Web sites\">"
    "<Item description=\"Mail\" user=\"alice\" password=\"mail-pw\" URL=\"https://mail.example/\""
    " serial_number=\"M-1\" memo=\"the mail memo\" last_update=\"2020/01/02\""
    " expiry_date=\"2021/01/01\"/>"
    "<Item description=\"Bank\" user=\"bob\" password=\"bank-pw\" URL=\"https://bank.example/\""
    " serial_number=\"B-2\" memo=\"the bank memo\" last_update=\"2019/05/06\""
    " expiry_date=\"2099/01/01\"/>"
    "<Item description=\"Shop\" user=\"carol\" password=\"shop-pw\" URL=\"https://shop.example/\""
    " serial_number=\"S-3\" memo=\"the shop memo\" last_update=\"2021/07/08\""
    " expiry_date=\"2000/01/01\" ExpireCheck=\"FALSE\"/>"
    "</Page>"
    "<Page name=\"Home\" info=\"\">"
    "<Item description=\"Router\" user=\"admin\" password=\"router-pw\" URL=\"http://10.0.0.1/\"/>"
    "</Page>";

bool Enciphered(const std::string& name, const std::string& passPhrase) {
    const std::string bytes = ReadBytes(name);
    // These are the markers DataFile writes around the pages. Finding either in the raw bytes
    // settles the answer without trying the pass phrase.
    if (bytes.find("<?xml") != std::string::npos ||
        bytes.find("CorvaneData") != std::string::npos) {
        return false;
    }
    ReadOutcome outcome{};
    try {
        return ReadDataFile(name, true, passPhrase, outcome) != nullptr;
    } catch (const std::exception&) {
        // A read that throws counts as "does not open", so callers get a plain false.
        return false;
    }
}

std::string DataFile(const std::string& pages) {
    return "<?xml version=\"1.0\"?>\n<CorvaneData>" + pages + "</CorvaneData>\n";
}

// Returns void because the ASSERT_ macros leave the function without a value. The encrypted form
// is made by loading a temporary plain file and saving its tree, so the text must be loadable; the
// plain form is written unparsed.
void WriteDataFile(const std::string& name, const std::string& text, const std::string& passPhrase,
                   bool legacy) {
    if (passPhrase.empty()) {
        WriteBytes(name, text);
        return;
    }
    const std::string plain = name + ".plain.xml";
    WriteBytes(plain, text);
    ReadOutcome outcome{};
    auto tree = ReadDataFile(plain, false, "", outcome);
    ASSERT_EQ(outcome, ReadOutcome::Loaded);
    SaveOptions options;
    options.encrypted = true;
    options.passPhrase = passPhrase;
    options.legacyEnvelope = legacy;
    ASSERT_TRUE(SaveDataFile(tree.get(), name, options).Saved());
    // Leaves only the encrypted file in the folder.
    DeleteFile(plain);
}

void AppTest::SetUpTestSuite() {
    InitializeModules();
}

void AppTest::SetUp() {
    BackupGenerations = 4; // what the program starts with
    // No expiry warning unless a test asks for one: most files here have expired records.
    ExpiryWarningDays = 0;
    // The application's own program: notes its arguments, one a line, after their count.
    ASSERT_TRUE(CreateDirectories(dir / "bin"));
    // The script writes to a temporary name and then renames it, so Launched can't read a
    // half-written list. cascade.txt is written first and is therefore complete once launched.txt
    // exists. Both names are relative: Launched finds its file only if the script runs with bin as
    // its current directory.
    WriteBytes(launcher,
               "#!/bin/sh\necho \"$CORVANE_CASCADE_FROM\" > cascade.txt\n"
               "{ echo $#; for a in \"$@\"; do echo \"$a\"; done; } >"
               " launched.tmp && mv launched.tmp launched.txt\n",
               0755);
}

void AppTest::TearDown() {
    Stop();
}

bool AppTest::Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"corvane"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int exitCode = 0;
    started = StartApplication(argv, ApplicationPaths{launcher, settingsFile}, exitCode);
    EXPECT_EQ(exitCode, 0);
    // Handles the messages the start left queued, so a test begins with settled windows.
    if (started) {
        pmtest::RunUntilIdle();
    }
    return started;
}

// The flag makes a second call harmless: a test may stop early, and TearDown still calls this.
void AppTest::Stop() {
    if (started) {
        ShutdownApplication();
        started = false;
    }
}

std::string AppTest::Title() const {
    char text[512] = {};
    WinQueryWindowText(Frame(), sizeof text, text);
    return text;
}

std::size_t AppTest::PageCount() const {
    return PageManager().PageCount();
}

// `page` counts from 0 and must be below PageCount(), as the result is used without a null check.
HWND AppTest::Container(std::size_t page) const {
    return PageManager().Page(page)->ContainerWindow();
}

HWND AppTest::ShownContainer() const {
    ContainerClass* page = PageManager().ShownPage();
    return page != nullptr ? page->ContainerWindow() : NULLHANDLE;
}

// Walks the container by asking for the first record, then for the one after each record found,
// until null. The pointers refer to the container's own records, so don't use them after a record
// is deleted or its page goes.
std::vector<ContainerRecord*> AppTest::Records(HWND cnr) const {
    std::vector<ContainerRecord*> out;
    auto* r = static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(cnr, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
    while (r != nullptr) {
        out.push_back(AsRecord(r));
        r = static_cast<PRECORDCORE>(PVOIDFROMMR(
            WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
    }
    return out;
}

std::vector<std::string> AppTest::Descriptions(HWND cnr) const {
    std::vector<std::string> out;
    for (ContainerRecord* r : Records(cnr)) {
        out.push_back(r->Field(FieldDescription));
    }
    return out;
}

std::vector<std::string> AppTest::ShownDescriptions(HWND cnr) const {
    std::vector<std::string> out;
    for (ContainerRecord* r : Records(cnr)) {
        // The container marks a record its filter rejected with this attribute but keeps it in the
        // item order.
        if ((r->core.flRecordAttr & CRA_FILTERED) == 0) {
            out.push_back(r->Field(FieldDescription));
        }
    }
    return out;
}

// With duplicate descriptions the first in item order is taken. A failed click is reported, yet
// the record is still returned; null means no match.
ContainerRecord* AppTest::Select(HWND cnr, const std::string& description) {
    for (ContainerRecord* r : Records(cnr)) {
        if (description == r->Field(FieldDescription)) {
            EXPECT_TRUE(pmtest::ClickRecord(cnr, &r->core)) << description;
            pmtest::RunUntilIdle();
            return r;
        }
    }
    ADD_FAILURE() << "no record " << description;
    return nullptr;
}

std::vector<std::string> AppTest::MenuItems(USHORT submenu) const {
    MENUITEM item{};
    const HWND bar = WinWindowFromID(Frame(), FID_MENU);
    // TRUE makes the menu bar search its submenus too, so nested items are found by id.
    if (!WinSendMsg(bar, MM_QUERYITEM, MPFROM2SHORT(submenu, TRUE), MPFROMP(&item)) ||
        item.hwndSubMenu == NULLHANDLE) {
        ADD_FAILURE() << "no submenu " << submenu;
        return {};
    }
    return pmtest::MenuLines(item.hwndSubMenu);
}

bool AppTest::Checked(USHORT item) const {
    const HWND bar = WinWindowFromID(Frame(), FID_MENU);
    return SHORT1FROMMR(WinSendMsg(bar, MM_QUERYITEMATTR, MPFROM2SHORT(item, TRUE),
                                   MPFROMSHORT(MIA_CHECKED))) != 0;
}

bool AppTest::QuitPosted() const {
    QMSG qmsg{};
    // PM_NOREMOVE leaves the message queued, so asking doesn't consume the quit.
    return WinPeekMsg(Application().hab, &qmsg, NULLHANDLE, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

std::vector<std::string> AppTest::Launched(int waitMs) const {
    // Looks every 20 ms, so the default 3000 allows about 150 sleeps; with 0 it looks once.
    for (int waited = 0; !FileExists(launchedFile) && waited < waitMs; waited += 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<std::string> out;
    std::ifstream in(launchedFile);
    std::string line;
    if (!std::getline(in, line)) {
        return out;
    }
    // The count comes first so that empty arguments survive: a single empty one is noted as "1"
    // and a blank line, and gives one empty string.
    const int count = std::stoi(line);
    for (int i = 0; i < count && std::getline(in, line); ++i) {
        out.push_back(line);
    }
    // Tells a start without arguments (count 0) from no start at all, which returned an empty list
    // above.
    if (out.empty()) {
        out.push_back("(no arguments)");
    }
    return out;
}
