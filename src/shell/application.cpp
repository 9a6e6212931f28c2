#include "shell/application.h"

#include "controls/menus.h"
#include "crypto/envelope.h"
#include "dialogs/generator.h"
#include "dialogs/settings.h"
#include "dialogs/startup.h"
#include "document/columns.h"
#include "document/container.h"
#include "document/pagemanager.h"
#include "document/xmldoc.h"
#include "document_core/backup.h"
#include "document_core/expirywarning.h"
#include "layout/cell.h"
#include "layout/toolbar.h"
#include "os/files.h"
#include "os/process.h"
#include "os/protect.h"
#include "pm/container.h"
#include "pm/pm.h"
#include "resources/command_ids.h"
#include "resources/resources.h"
#include "shell/checks.h"
#include "shell/fileflow.h"
#include "shell/find.h"
#include "shell/guard.h"
#include "shell/layouts.h"
#include "shell/mainwindow.h"
#include "shell/openflow.h"
#include "shell/settings.h"
#include "shell/sorting.h"
#include "shell/undo.h"
#include "toolbarlayout/toolbarlayout.h"
#include "xml/writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
ApplicationValues g_app;

// The window system ends the program after a second failure within one handling: the close
// check's question comes first (its Cancel cannot keep the program running now), then the
// settings, as at any end.
void LastChanceBeforeTheEnd() {
    if (g_app.pageManager != nullptr && g_app.frame != NULLHANDLE) {
        g_app.pageManager->CanClose();
        WriteSettings();
    }
}
} // namespace

ApplicationValues& Application() {
    return g_app;
}

CvPageManegerClass& PageManager() {
    return *g_app.pageManager;
}

CvXMLDocClass& Document() {
    return g_app.pageManager->Document();
}

HWND MainFrame() {
    return g_app.frame;
}

HWND MainClient() {
    return WinWindowFromID(g_app.frame, FID_CLIENT);
}

void InitializeModules() {
    InitializeLayoutKit();
    XMLTextConverter();
    CreateEnvelopeCipher();
    StartDocumentModel();
    InitializeDialogs();
}

ApplicationPaths DefaultApplicationPaths() {
    return ApplicationPaths{ProgramFileName(), SettingsFilePath()};
}

namespace {

// A second window starts below and to the right of the one that started it; and whatever
// the settings say, the title bar stays on the screen, where the user can take the window
// (the screen may have become smaller since).
void PlaceMainWindow(ApplicationValues& app) {
    constexpr LONG kCascadeStep = 32;
    SWP desktop{};
    WinQueryWindowPos(HWND_DESKTOP, &desktop);
    if (const char* from = std::getenv(kCascadeVariable)) {
        long x = 0;
        long y = 0;
        long cx = 0;
        long cy = 0;
        // Farther than any screen reaches: such a value is not a window's.
        constexpr long kFar = 1L << 20;
        if (std::sscanf(from, "%ld %ld %ld %ld", &x, &y, &cx, &cy) == 4 && cx > 0 && cy > 0 &&
            cx < kFar && cy < kFar && std::labs(x) < kFar && std::labs(y) < kFar) {
            app.x = static_cast<LONG>(x) + kCascadeStep;
            app.y = static_cast<LONG>(y) - kCascadeStep;
            app.width = static_cast<LONG>(cx);
            app.height = static_cast<LONG>(cy);
            // Past the bottom right, the cascade starts again at the top left.
            if (app.x + app.width > desktop.cx || app.y < 0) {
                app.x = kCascadeStep;
                app.y = desktop.cy - app.height - kCascadeStep;
            }
        }
        unsetenv(kCascadeVariable);
    }
    app.width = std::clamp<LONG>(app.width, 1, std::max<LONG>(desktop.cx, 1));
    app.height = std::clamp<LONG>(app.height, 1, std::max<LONG>(desktop.cy, 1));
    app.x = std::clamp<LONG>(app.x, 0, desktop.cx - app.width);
    app.y = std::clamp<LONG>(app.y, 0, desktop.cy - app.height);
}

} // namespace

bool StartApplication(const std::vector<std::string>& arguments, const ApplicationPaths& paths,
                      int& exitCode) {
    ApplicationValues& app = g_app;
    app = ApplicationValues{};
    app.programFile = paths.programFile;
    app.settingsFile = paths.settingsFile;
    exitCode = 0;
    if (arguments.size() >= 2) {
        app.commandLineFile = arguments[1];
    }
    app.hab = WinInitialize(0);
    if (app.hab == NULLHANDLE) {
        exitCode = -1;
        return false;
    }
    app.hmq = WinCreateMsgQueue(app.hab, 0);
    if (app.hmq == NULLHANDLE) {
        WinTerminate(app.hab);
        app.hab = NULLHANDLE;
        exitCode = -2;
        return false;
    }
    RegisterApplicationResources();
    RegisterLayoutClasses(app.hab);
    SetFatalErrorHandler(LastChanceBeforeTheEnd);
    SWP desktop{};
    WinQueryWindowPos(HWND_DESKTOP, &desktop);
    app.frame = CreateCell(&MainLayout, HWND_DESKTOP, NULLHANDLE);
    if (app.frame == NULLHANDLE) {
        ShutdownApplication();
        return false;
    }
    app.notebook = CellWindowFromId(app.frame, 1004);
    app.pageManager = new CvPageManegerClass(app.notebook);
    CvPageManegerClass& pm = *app.pageManager;
    pm.SetAnchorBlock(app.hab);
    pm.SetToolbar(CreateToolbar(app.frame, &ToolbarLayout));
    pm.LoadMessages();
    pm.SetFrameWindow(app.frame);
    SettingsSource = &pm;
    StartEditHistory();
    if (ContainerClass* first = pm.AddPage(&PageLayout)) {
        // What a new user sees in the empty window.
        WinSendMsg(first->ContainerWindow(), CM_SETEMPTYTEXT,
                   MPFROMP("Add a record with Record > New or Ctrl+N, or open a file."), MPVOID);
    }
    DeleteMenuItem(IDM_MOVE_TO_FIRST, IDM_MOVE_TO, MenuBar(app.frame));
    DeleteMenuItem(IDM_COPY_TO_FIRST, IDM_COPY_TO, MenuBar(app.frame));
    app.x = desktop.cx / 8 + desktop.x;
    app.y = desktop.cy / 8 + desktop.y;
    app.width = (desktop.cx / 4) * 3;
    app.height = (desktop.cy / 4) * 3;
    ReadSettings();
    PlaceMainWindow(app);
    BuildRecentFilesMenu();
    WinSetWindowPos(app.frame, NULLHANDLE, app.x, app.y, app.width, app.height,
                    SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
    pm.Document().SetEncrypted(false);
    // A new document keeps passwords out of sight; a file opened brings its own mode.
    pm.SetPasswordDisplayMode(LockHide);
    StartExpiryWatch();
    if (!app.commandLineFile.empty() && FileExists(app.commandLineFile)) {
        OpenDataFile(app.commandLineFile);
    }
    UpdatePasswordButton();
    const bool useDescription = pm.UsePageDescriptionInMenus();
    SetMenuCheck(app.frame, IDM_OPTION, IDM_USE_DESCRIPTION, IDM_USE_DESCRIPTION_YES,
                 useDescription);
    SetMenuCheck(app.frame, IDM_OPTION, IDM_USE_DESCRIPTION, IDM_USE_DESCRIPTION_NO,
                 !useDescription);
    pm.ClearPageMenus();
    pm.RebuildPageMenus();
    StartGuard();
    return true;
}

void RunMessageLoop() {
    QMSG qmsg{};
    while (WinGetMsg(g_app.hab, &qmsg, NULLHANDLE, 0, 0)) {
        WinDispatchMsg(g_app.hab, &qmsg);
    }
}

void ShutdownApplication() {
    ReleaseFind();
    if (g_app.frame != NULLHANDLE) {
        EndGuard();
        WinDestroyWindow(g_app.frame);
        g_app.frame = NULLHANDLE;
    }
    SettingsSource = nullptr;
    EndEditHistory();
    // What this run remembered between openings goes with it.
    ForgetPageSorts();
    ForgetGeneratorOptions();
    delete g_app.pageManager;
    g_app.pageManager = nullptr;
    WinDestroyMsgQueue(g_app.hmq);
    WinTerminate(g_app.hab);
    g_app.hmq = NULLHANDLE;
    g_app.hab = NULLHANDLE;
}

int CorvaneMain(int argc, char** argv) {
    ProtectProcess();
    InitializeProcess();
    InitializeModules();
    std::vector<std::string> arguments(argv, argv + argc);
    int exitCode = 0;
    if (!StartApplication(arguments, DefaultApplicationPaths(), exitCode)) {
        return exitCode;
    }
    RunMessageLoop();
    ShutdownApplication();
    return 0;
}

namespace {

// The values the settings file keeps, as the application holds them now, at the place given.
SettingsValues CurrentSettings(LONG x, LONG y, LONG width, LONG height) {
    const CvPageManegerClass& pm = PageManager();
    SettingsValues values;
    values.x = x;
    values.y = y;
    values.width = width;
    values.height = height;
    values.generations = BackupGenerations;
    values.useBackupPath = pm.UseBackupFolder();
    values.usePageDescription = pm.UsePageDescriptionInMenus();
    values.backupPath = pm.BackupFolder();
    values.guard = CurrentGuardOptions();
    values.expiryWarningDays = ExpiryWarningDays;
    return values;
}

} // namespace

void ReadSettings() {
    ApplicationValues& app = g_app;
    CvPageManegerClass& pm = PageManager();
    SettingsValues values = CurrentSettings(app.x, app.y, app.width, app.height);
    ReadSettingsFile(app.settingsFile, values, pm.Recent());
    app.x = values.x;
    app.y = values.y;
    app.width = values.width;
    app.height = values.height;
    BackupGenerations = values.generations;
    pm.SetUseBackupFolder(values.useBackupPath);
    pm.SetUsePageDescriptionInMenus(values.usePageDescription);
    pm.SetBackupFolder(values.backupPath);
    ApplyGuardOptions(values.guard);
    ExpiryWarningDays = values.expiryWarningDays;
}

void WriteSettings() {
    CvPageManegerClass& pm = PageManager();
    SWP swp{};
    WinQueryWindowPos(g_app.frame, &swp);
    const SettingsValues values = CurrentSettings(swp.x, swp.y, swp.cx, swp.cy);
    const std::string& file = g_app.settingsFile;
    // Nothing of it may keep the program from ending; say why it was not written.
    // Only a file the document is really in: not a name it has never been saved under.
    const CvXMLDocClass& doc = pm.Document();
    const std::string current = doc.IsOwnFile() ? doc.GetFileName() : std::string();
    if (!WriteSettingsFile(file, values, pm.Recent(), current)) {
        std::fprintf(stderr, "corvane: the settings could not be written to %s: %s\n", file.c_str(),
                     std::strerror(errno));
    }
}
