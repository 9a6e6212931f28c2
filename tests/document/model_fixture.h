#pragma once

// What the tests of the document model on the controls share: the main window (see
// pages_window.h) and data files in a scratch folder.

#include "base/dates.h"
#include "base/stream.h"
#include "controls/menus.h"
#include "document/columns.h"
#include "document/pagemanager.h"
#include "layout/cell.h"
#include "pages_window.h"
#include "pm/pm.h"
#include "pm/testfixture.h"
#include "pm/testing.h"
#include "resources/resources.h"
#include "scratch.h"
#include "xml/reader.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace modeltest {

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
class ModelTest : public pmtest::WindowSystemTest, public PagesWindow {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        SetShortDateFormat("yyyy/mm/dd");
        ASSERT_TRUE(Build(hab));
    }
    void TearDown() override {
        Destroy();
        WindowSystemTest::TearDown();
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
        std::string path = scratch / name;
        WriteBytes(path, text);
        return path;
    }
    void Select(ContainerClass& page, ContainerRecord* record) {
        WinSendMsg(page.ContainerWindow(), CM_SETRECORDEMPHASIS, MPFROMP(&record->core),
                   MPFROM2SHORT(TRUE, CRA_SELECTED));
    }

    ScratchFolder scratch;
};

} // namespace modeltest
