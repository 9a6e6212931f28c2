#pragma once

// What the tests of the document model on the controls share: a main frame with menu bar 100
// and a notebook, a page layout as the shell's (an inner cell holding container 1009, whose
// client procedure records the container's notifications), and data files in a scratch folder.

#include "base/dates.h"
#include "base/stream.h"
#include "controls/menus.h"
#include "document/columns.h"
#include "document/pagemanager.h"
#include "layout/cell.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "resources/resources.h"
#include "scratch.h"
#include "xml/reader.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace modeltest {

// The notifications the page windows' client received, newest last.
struct Notification {
    USHORT code;
    PVOID data;
};
inline std::vector<Notification>& Notifications() {
    static std::vector<Notification> seen;
    return seen;
}

inline MRESULT PageClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL) {
        Notifications().push_back({SHORT2FROMMP(mp1), PVOIDFROMMP(mp2)});
        return nullptr;
    }
    return CellCallPrevious(hwnd, msg, mp1, mp2);
}

inline constexpr CellDef kContainerCell = {
    CELL_WINDOW, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL, 1009, nullptr, nullptr,
    nullptr,     nullptr,      0};
inline constexpr CellDef kPageLayout = {
    CELL_STACKED, nullptr, "Notebook page", 0, 100, &kContainerCell,
    nullptr,      nullptr, PageClientProc,  0};

// The commands the main frame's client received, newest last.
inline std::vector<USHORT>& Commands() {
    static std::vector<USHORT> seen;
    return seen;
}

inline MRESULT MainClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_COMMAND) {
        Commands().push_back(SHORT1FROMMP(mp1));
        return nullptr;
    }
    if (msg == WM_SIZE) {
        WinSetWindowPos(WinWindowFromID(hwnd, 1004), NULLHANDLE, 0, 0, SHORT1FROMMP(mp2),
                        SHORT2FROMMP(mp2), SWP_SIZE | SWP_MOVE);
        return nullptr;
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

inline std::unique_ptr<TXMLDocument> Parse(const std::string& text) {
    TMemoryStream stream;
    stream.WriteText(text);
    stream.SetPosition(0);
    return ReadXMLStream(stream);
}

inline std::string DataText(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<CorvaneData>" + body + "</CorvaneData>\n";
}

inline std::string Today() {
    return DateToStr(Date());
}
inline std::string DaysFromToday(int days) {
    return DateToStr(Date() + days);
}

// The items of a submenu of the menu bar as "id text".
std::vector<std::string> SubmenuItems(HWND frame, USHORT submenu);

// Per test: the window system, the application's resources, the layout classes, the date
// format, a shown main frame with a notebook, and a page manager on it with its first page.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Notifications().clear();
        Commands().clear();
        hab = WinInitialize(0);
        ASSERT_NE(hab, NULLHANDLE);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, NULLHANDLE);
        RegisterApplicationResources();
        ASSERT_TRUE(RegisterLayoutClasses(hab));
        StartDocumentModel();
        SetShortDateFormat("yyyy/mm/dd");
        WinRegisterClass(hab, "ModelTest.Main", MainClientProc, CS_SIZEREDRAW, 4);
        ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER | FCF_MENU;
        HWND client = NULLHANDLE;
        frame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "ModelTest.Main", "Corvane1.5", 0,
                                   NULLHANDLE, 100, &client);
        ASSERT_NE(frame, NULLHANDLE);
        notebook = WinCreateWindow(client, WC_NOTEBOOK, "",
                                   WS_VISIBLE | BKS_MAJORTABTOP | BKS_TABBEDDIALOG, 0, 0, 10, 10,
                                   client, HWND_TOP, 1004, nullptr, nullptr);
        ASSERT_NE(notebook, NULLHANDLE);
        WinSetWindowPos(frame, NULLHANDLE, 20, 20, 900, 500,
                        SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
        pages = std::make_unique<CvPageManegerClass>(notebook);
        pages->SetAnchorBlock(hab);
        pages->LoadMessages();
        pages->SetFrameWindow(frame);
        ASSERT_NE(pages->AddPage(&kPageLayout), nullptr);
        // As start-up does: the placeholders go, then one entry per page.
        DeleteMenuItem(4000, 295, MenuBar(frame));
        DeleteMenuItem(3000, 293, MenuBar(frame));
        pages->ClearPageMenus();
        pages->RebuildPageMenus();
        pmtest::RunUntilIdle();
    }
    void TearDown() override {
        pages.reset();
        WinDestroyWindow(frame);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }

    ContainerClass& Shown() { return *pages->ShownPage(); }
    std::string TabText(const ContainerClass& page, ULONG message = BKM_QUERYTABTEXT) {
        char text[256] = {};
        BOOKTEXT book{text, sizeof text};
        WinSendMsg(notebook, message, MPFROMLONG(page.PageId()), MPFROMP(&book));
        return text;
    }
    std::string StatusText(const ContainerClass& page) {
        return TabText(page, BKM_QUERYSTATUSLINETEXT);
    }
    std::vector<std::string> PageNames() {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < pages->PageCount(); ++i) {
            names.push_back(pages->Page(i)->Name());
        }
        return names;
    }
    // Writes a data file into the scratch folder and gives its full name.
    std::string File(const std::string& name, const std::string& text) {
        const std::string path = scratch / name;
        WriteBytes(path, text);
        return path;
    }
    void Select(ContainerClass& page, ContainerRecord* record) {
        WinSendMsg(page.ContainerWindow(), CM_SETRECORDEMPHASIS, MPFROMP(&record->core),
                   MPFROM2SHORT(TRUE, CRA_SELECTED));
    }

    ScratchFolder scratch;
    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;
    HWND frame = NULLHANDLE;
    HWND notebook = NULLHANDLE;
    std::unique_ptr<CvPageManegerClass> pages;
};

} // namespace modeltest
