#include "pm/pm.h"
#include "pm/testfixture.h"
#include "resources/resources.h"

#include <gtest/gtest.h>

namespace {

class Pictures : public pmtest::WindowSystemTest {
protected:
    void SetUp() override {
        WindowSystemTest::SetUp();
        RegisterApplicationResources();
    }
};

TEST_F(Pictures, EveryToolbarAndColumnBitmapLoadsAt32By32) {
    HPS ps = WinGetPS(HWND_DESKTOP);
    for (ULONG id : {203u, 204u, 205u, 207u, 260u, 261u, 262u, 263u, 264u, 265u, 266u, 267u, 1105u,
                     1106u, 1107u, 5100u}) {
        HBITMAP bitmap = GpiLoadBitmap(ps, NULLHANDLE, id, 0, 0);
        ASSERT_NE(bitmap, NULLHANDLE) << "bitmap " << id;
        BITMAPINFOHEADER2 info{};
        info.cbFix = sizeof info;
        ASSERT_TRUE(GpiQueryBitmapInfoHeader(bitmap, &info)) << id;
        EXPECT_EQ(info.cx, 32u) << id;
        EXPECT_EQ(info.cy, 32u) << id;
        GpiDeleteBitmap(bitmap);
    }
    EXPECT_EQ(GpiLoadBitmap(ps, NULLHANDLE, 9999, 0, 0), NULLHANDLE);
    WinReleasePS(ps);
}

TEST_F(Pictures, RecordBlankAndApplicationIconsLoad) {
    for (ULONG id : {40u, 42u, 100u}) {
        EXPECT_NE(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, id), NULLHANDLE) << "pointer " << id;
    }
}

} // namespace
