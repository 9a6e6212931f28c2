#include "pm/pm.h"
#include "pm/testfixture.h"
#include "pm/testing.h"
#include "resources/resources.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The ids stand as numbers here, not by their names in resources/command_ids.h: these tests
// pin the values that the names, the data files and the hints rely on.
class MenuResources : public pmtest::WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        RegisterApplicationResources();
        ULONG flags = FCF_TITLEBAR;
        frame =
            WinCreateStdWindow(HWND_DESKTOP, 0, &flags, nullptr, "t", 0, NULLHANDLE, 0, nullptr);
        ASSERT_NE(frame, NULLHANDLE);
    }
    void TearDown() override {
        WinDestroyWindow(frame);
        WindowSystemTest::TearDown();
    }
    std::vector<std::string> Items(ULONG id) {
        const HWND menu = WinLoadMenu(frame, NULLHANDLE, id);
        EXPECT_NE(menu, NULLHANDLE) << id;
        std::vector<std::string> out = pmtest::MenuLines(menu);
        WinDestroyWindow(menu);
        return out;
    }

    HWND frame = NULLHANDLE;
};

TEST_F(MenuResources, TheRecordContextMenu) {
    EXPECT_EQ(Items(400), (std::vector<std::string>{
                              "401 ~New Record",
                              "402 ~Delete Record",
                              "295 ~MoveTo",
                              "  4000 blank",
                              "293 ~CopyTo",
                              "  3000 blank",
                              "404 ~Sort",
                              "  470 ~ICON",
                              "  471 ~Description",
                              "  472 ~User",
                              "  473 ~URL",
                              "  474 ~Serial Number",
                              "  475 ~Last Update",
                              "-",
                              "460  C~opy To Clipboard",
                              "  461 P~assword Alt-a",
                              "  462 ~User Alt-u",
                              "  463 ~Serial Alt-s",
                              "  464 ~Memo Alt-m",
                              "-",
                              "403 Record P~roperties",
                              "261 Pa~ge Configure",
                          }));
}

TEST_F(MenuResources, ThePageContextMenu) {
    EXPECT_EQ(Items(500), (std::vector<std::string>{"401 ~New Record", "261 Pa~ge Configure"}));
}

TEST_F(MenuResources, TheMainKeys) {
    const AccelTable* table = QueryAccelTableResource(NULLHANDLE, 100);
    ASSERT_NE(table, nullptr);
    std::vector<std::string> keys;
    for (const ACCEL& a : table->entries) {
        const std::string key = a.fs & AF_VIRTUALKEY ? (a.key == VK_F3       ? "F3"
                                                        : a.key == VK_DELETE ? "Delete"
                                                                             : "a virtual key")
                                : a.fs & AF_CHAR     ? std::string(1, char(a.key))
                                                     : "not a character";
        keys.push_back(std::string(a.fs & AF_CONTROL ? "Ctrl+" : "") +
                       (a.fs & AF_ALT ? "Alt+" : "") + (a.fs & AF_SHIFT ? "Shift+" : "") + key +
                       " " + std::to_string(a.cmd));
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"Ctrl+w 264", "Alt+a 437", "Alt+u 438", "Alt+s 439",
                                        "Alt+m 440", "Alt+r 441", "Ctrl+f 5201", "F3 5202",
                                        "Shift+F3 5203", "Ctrl+l 5100", "Ctrl+s 205", "Ctrl+n 291",
                                        "Delete 292", "Ctrl+Shift+z 5521", "Ctrl+z 5520"}));
}

} // namespace
