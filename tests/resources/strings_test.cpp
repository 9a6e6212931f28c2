#include "pm/pm.h"
#include "pm/testfixture.h"
#include "resources/resources.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// The ids stand as numbers here, not by their names in resources/command_ids.h: these tests
// pin the values that the names, the data files and the hints rely on.
using Strings = pmtest::WindowSystemTest;

TEST_F(Strings, TheToolbarHintsKeepTheirBlanks) {
    RegisterApplicationResources();
    const struct {
        ULONG id;
        const char* text;
    } hints[] = {{203, " Open encrypted file"},
                 {204, " Open file "},
                 {205, " Save file "},
                 {207, " Save file with new name "},
                 {260, "Record configuration"},
                 {261, "Page configuration"},
                 {262, "Filter expired records"},
                 {263, "Execute program"},
                 {264, " Exit application "},
                 {266, "Show/Hide passwords"}};
    for (const auto& h : hints) {
        char buffer[64];
        EXPECT_EQ(WinLoadString(hab, NULLHANDLE, h.id, sizeof buffer, buffer),
                  static_cast<LONG>(std::string(h.text).size()));
        EXPECT_STREQ(buffer, h.text) << h.id;
    }
    char buffer[8];
    EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 265, sizeof buffer, buffer), 0); // no hint
}

} // namespace
