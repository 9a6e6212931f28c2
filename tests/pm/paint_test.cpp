// Painting in PM's coordinates, presentation parameters, fonts and bitmaps.

#include "fixture.h"
#include "pictures.h"
#include "pm/detail/core.h"

#include <QApplication>
#include <QColor>
#include <QFontInfo>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>

namespace {

// The current test's drawing code, called by PaintProc. A test sets it before its window is
// painted; while it is empty, WM_PAINT is answered but draws nothing.
std::function<void(HWND, HPS, const RECTL&)> g_paint;
bool g_eraseAsked = false;

// WinBeginPaint and WinEndPaint bracket the call to g_paint, so a test's lambda only draws and
// never ends the space itself. The handle it receives is good for that one call.
MRESULT PaintProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_PAINT) {
        RECTL rcl;
        const HPS hps = WinBeginPaint(hwnd, NULLHANDLE, &rcl);
        // Calling an empty std::function throws, and some tests leave g_paint unset.
        if (g_paint) {
            g_paint(hwnd, hps, rcl);
        }
        WinEndPaint(hps);
        return nullptr;
    }
    if (msg == WM_ERASEBACKGROUND) {
        g_eraseAsked = true;
        // TRUE asks the frame to fill the client with the default window colour.
        return MRFROMLONG(TRUE);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

class PaintTest : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        g_paint = nullptr;
        g_eraseAsked = false;
        RegisterTestPictures();
    }
    void TearDown() override {
        // Cleared before the base class tears down, so that no late paint runs a finished test's
        // lambda.
        g_paint = nullptr;
        PmTest::TearDown();
    }

    // QWidget::grab renders the widget, so taking a shot is also what makes a test's g_paint run.
    // The handle must name a live window, because the result of FindWindow is dereferenced at
    // once.
    static QImage Shot(HWND hwnd) { return pm::detail::FindWindow(hwnd)->widget->grab().toImage(); }
    // The colour at a PM point of the window (y from the bottom).
    static QColor At(const QImage& image, LONG x, LONG y) {
        // QImage counts rows from the top. In an image 40 high, y = 0 reads row 39 and y = 39
        // reads row 0.
        return QColor(image.pixel(x, image.height() - 1 - y));
    }
};

TEST_F(PaintTest, AScreenShotShowsTheWindowsWhereTheyAre) {
    // This window covers x 50 to 89 and y 60 to 89, the next one x 70 to 109 and y 70 to 99. They
    // share x 70 to 89 and y 70 to 89.
    const HWND low = MakeWindow(PaintProc, HWND_DESKTOP, 50, 60, 40, 30);
    MakeWindow(PaintProc, HWND_DESKTOP, 70, 70, 40, 30);
    g_paint = [low](HWND hwnd, HPS hps, const RECTL& rcl) {
        WinFillRect(hps, &rcl, hwnd == low ? CLR_RED : CLR_BLUE);
    };
    const std::string path = pmtest::ArtifactPath("pm-screen-part.png");
    // The part starts at (40, 50), so a point in the image is the desktop point less (40, 50), and
    // its size is 120 - 40 by 110 - 50.
    ASSERT_TRUE(pmtest::GrabScreenPng(RECTL{40, 50, 120, 110}, path));
    const QImage image(QString::fromStdString(path));
    ASSERT_EQ(image.width(), 80);
    ASSERT_EQ(image.height(), 60);
    EXPECT_EQ(At(image, 10, 10), QColor(Qt::red));  // (50, 60) on the desktop
    // This is (89, 89) on the desktop, the last point that both windows cover.
    EXPECT_EQ(At(image, 49, 39), QColor(Qt::blue)); // the newer window lies in front
    // This is (45, 55) on the desktop, left of and below both windows.
    EXPECT_NE(At(image, 5, 5), QColor(Qt::red));
    // xLeft equals xRight, so there is nothing to grab and the call must fail.
    EXPECT_FALSE(pmtest::GrabScreenPng(RECTL{10, 10, 10, 20}, path));
}

TEST_F(PaintTest, DrawingUsesLowerLeftOriginAndLinesIncludeBothEnds) {
    const HWND hwnd = MakeWindow(PaintProc, HWND_DESKTOP, 0, 0, 60, 40);
    // Static, so that the lambda can write to it without a capture.
    static RECTL painted;
    g_paint = [](HWND, HPS hps, const RECTL& rcl) {
        painted = rcl;
        const RECTL all{0, 0, 60, 40};
        WinFillRect(hps, &all, CLR_WHITE);
        // The upper bounds are exclusive: this fills x 0 to 9 and y 0 to 4.
        const RECTL corner{0, 0, 10, 5};
        WinFillRect(hps, &corner, CLR_RED);
        GpiSetColor(hps, CLR_BLUE);
        const POINTL from{20, 30};
        const POINTL to{29, 30};
        // GpiLine starts at the current position, so the move has to come first. The line covers
        // the ten points x 20 to 29 in row 30.
        GpiMove(hps, &from);
        GpiLine(hps, &to);
    };
    const QImage image = Shot(hwnd);
    // The first paint has to cover the whole window, so the update rectangle's upper corner is the
    // window's size.
    EXPECT_EQ(painted.xRight, 60);
    EXPECT_EQ(painted.yTop, 40);
    EXPECT_EQ(At(image, 0, 0), QColor(Qt::red));
    EXPECT_EQ(At(image, 9, 4), QColor(Qt::red));
    EXPECT_EQ(At(image, 10, 4), QColor(Qt::white)); // xRight and yTop lie outside
    EXPECT_EQ(At(image, 9, 5), QColor(Qt::white));
    EXPECT_EQ(At(image, 20, 30), QColor(Qt::blue));
    EXPECT_EQ(At(image, 29, 30), QColor(Qt::blue));
    EXPECT_EQ(At(image, 30, 30), QColor(Qt::white));
    EXPECT_EQ(At(image, 25, 31), QColor(Qt::white));
}

TEST_F(PaintTest, TextIsDrawnInItsRectangleWithTheBackgroundErasedFirst) {
    const HWND hwnd = MakeWindow(PaintProc, HWND_DESKTOP, 0, 0, 120, 40);
    g_paint = [](HWND, HPS hps, const RECTL&) {
        RECTL all{0, 0, 120, 40};
        WinFillRect(hps, &all, CLR_WHITE);
        RECTL r{10, 5, 110, 35};
        // The length -1 means that the text ends at its null byte. DT_ERASERECT fills the whole
        // rectangle with the last colour, blue, before the letters are drawn.
        WinDrawText(hps, -1, "MMMM", &r, CLR_YELLOW, CLR_BLUE, DT_LEFT | DT_VCENTER | DT_ERASERECT);
    };
    const QImage image = Shot(hwnd);
    EXPECT_EQ(At(image, 100, 6), QColor(Qt::blue)); // erased to the background colour
    EXPECT_EQ(At(image, 5, 20), QColor(Qt::white)); // outside the rectangle
    bool yellow = false;
    // The text is left-aligned at x = 10, so some part of its letters must lie in this strip.
    for (int x = 10; x < 60 && !yellow; ++x) {
        for (int y = 5; y < 35 && !yellow; ++y) {
            const QColor c = At(image, x, y);
            // Thresholds instead of an exact match, because smoothed glyph edges mix yellow with
            // the blue behind them.
            yellow = c.red() > 200 && c.green() > 200 && c.blue() < 60;
        }
    }
    EXPECT_TRUE(yellow) << "the text shows in its colour";
}

TEST_F(PaintTest, DrawingOutsidePaintShowsUntilTheWindowIsInvalidated) {
    const HWND hwnd = MakeWindow(PaintProc, HWND_DESKTOP, 0, 0, 40, 40);
    g_paint = [](HWND, HPS hps, const RECTL&) {
        const RECTL all{0, 0, 40, 40};
        WinFillRect(hps, &all, CLR_WHITE);
    };
    const HPS hps = WinGetPS(hwnd);
    const RECTL r{5, 5, 15, 15};
    WinFillRect(hps, &r, CLR_GREEN);
    WinReleasePS(hps);
    // The square covers 5 to 14 both ways. It has to survive this grab although g_paint fills the
    // window with white.
    EXPECT_EQ(At(Shot(hwnd), 10, 10), QColor(Qt::green));
    // A null rectangle invalidates the whole window; after that the white from g_paint replaces
    // the square.
    WinInvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_EQ(At(Shot(hwnd), 10, 10), QColor(Qt::white));
}

TEST_F(PaintTest, AFrameAsksItsClientToEraseItsBackground) {
    WinRegisterClass(hab, "Test.Erase", PaintProc, 0, 4);
    ULONG flags = FCF_TITLEBAR;
    HWND client = NULLHANDLE;
    const HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Test.Erase", "E", 0,
                                          NULLHANDLE, 1, &client);
    // WinCreateStdWindow takes no size, so the frame gets its 80 by 60 here. The point checked
    // below is the middle of that.
    WinSetWindowPos(frame, NULLHANDLE, 0, 0, 80, 60, SWP_SIZE | SWP_SHOW);
    const QImage image = Shot(frame);
    EXPECT_TRUE(g_eraseAsked);
    // g_paint is empty here, so the colour can only come from the erasing that PaintProc asked
    // for. The mask drops the alpha byte, which a QRgb carries and a PM colour does not.
    EXPECT_EQ(At(image, 40, 30).rgb() & 0xFFFFFF,
              static_cast<QRgb>(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0)));
}

TEST_F(PaintTest, FontNamesBecomeTheDesktopFontAtThatSize) {
    const HWND hwnd = MakeWindow(PaintProc, HWND_DESKTOP, 0, 0, 100, 40);
    const char* font = "9.WarpSans";
    // The value is "size.face", and its length counts the null byte: ten characters and one make
    // 11.
    ASSERT_TRUE(WinSetPresParam(hwnd, PP_FONTNAMESIZE, 11, const_cast<char*>(font)));
    const QFont shown = pm::detail::FindWindow(hwnd)->widget->font();
    EXPECT_EQ(shown.pointSize(), 9);
    // The OS/2 face gives way to the application's font family; only the size is kept from the
    // string.
    EXPECT_EQ(shown.family(), QApplication::font().family());
    const HPS hps = WinGetPS(hwnd);
    POINTL box[TXTBOX_COUNT];
    POINTL longer[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(hps, 4, "Hint", TXTBOX_COUNT, box));
    ASSERT_TRUE(GpiQueryTextBox(hps, 10, "Hint texts", TXTBOX_COUNT, longer));
    FONTMETRICS fm;
    ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
    WinReleasePS(hps);
    EXPECT_GT(box[TXTBOX_TOPRIGHT].x, 0);
    EXPECT_GT(longer[TXTBOX_TOPRIGHT].x, box[TXTBOX_TOPRIGHT].x);
    // The box is as high as the font, not as the letters in it: top to bottom equals the largest
    // ascender plus the largest descender.
    EXPECT_EQ(box[TXTBOX_TOPLEFT].y - box[TXTBOX_BOTTOMLEFT].y, fm.lMaxBaselineExt);
    EXPECT_EQ(fm.lMaxAscender + fm.lMaxDescender, fm.lMaxBaselineExt);
    // The nominal size is in tenths of a point, so 9 points read as 90.
    EXPECT_EQ(fm.sNominalPointSize, 90);
}

TEST_F(PaintTest, ColourParametersAreInheritedAndShown) {
    const HWND parent = MakeWindow(PaintProc, HWND_DESKTOP, 0, 0, 100, 100);
    const HWND label = WinCreateWindow(parent, WC_STATIC, "", SS_TEXT | WS_VISIBLE, 10, 10, 40, 20,
                                       parent, HWND_TOP, 1, nullptr, nullptr);
    LONG index = CLR_PALEGRAY;
    ASSERT_TRUE(WinSetPresParam(label, PP_BACKGROUNDCOLORINDEX, sizeof index, &index));
    // The label has no text, so this point shows plain background: the pale gray entry, 0xCCCCCC.
    EXPECT_EQ(At(Shot(label), 5, 5), QColor(204, 204, 204));

    LONG rgb = 0xFFAAFF;
    WinSetPresParam(parent, PP_BACKGROUNDCOLOR, sizeof rgb, &rgb);
    LONG value = 0;
    ULONG id = 0;
    // The label itself has only the index form, so the query for the RGB form goes on to the
    // parent and finds 0xFFAAFF there.
    EXPECT_EQ(WinQueryPresParam(label, PP_BACKGROUNDCOLOR, 0, &id, sizeof value, &value, 0),
              sizeof value);
    EXPECT_EQ(value, 0xFFAAFF);
    EXPECT_EQ(id, PP_BACKGROUNDCOLOR);
    // QPF_NOINHERIT stops the search at the label, which has no RGB value of its own: 0 bytes are
    // returned.
    EXPECT_EQ(
        WinQueryPresParam(label, PP_BACKGROUNDCOLOR, 0, &id, sizeof value, &value, QPF_NOINHERIT),
        0u);
    // QPF_ID1COLORINDEX turns the stored index into its RGB value, so the label's pale gray comes
    // back as 0xCCCCCC.
    EXPECT_EQ(WinQueryPresParam(label, PP_BACKGROUNDCOLORINDEX, 0, &id, sizeof value, &value,
                                QPF_ID1COLORINDEX),
              sizeof value);
    EXPECT_EQ(value, 0xCCCCCC);
    // A negative value is a system colour: the window's own default.
    LONG reset = SYSCLR_WINDOW;
    WinSetPresParam(label, PP_BACKGROUNDCOLOR, sizeof reset, &reset);
    EXPECT_EQ(At(Shot(label), 5, 5).rgb() & 0xFFFFFF,
              static_cast<QRgb>(WinQuerySysColor(HWND_DESKTOP, SYSCLR_WINDOW, 0)));
    EXPECT_TRUE(WinRemovePresParam(label, PP_BACKGROUNDCOLOR));
    // Only the label's own value counts for removal: the parent still has this parameter, yet the
    // second call fails.
    EXPECT_FALSE(WinRemovePresParam(label, PP_BACKGROUNDCOLOR));
}

TEST_F(PaintTest, BitmapsLoadAtTheirOwnSizeOrScaledAndDrawFromTheirLowerLeft) {
    const HWND hwnd = MakeWindow(PaintProc, HWND_DESKTOP, 0, 0, 80, 80);
    const HPS hps = WinGetPS(hwnd);
    // A width and height of 0 keep the picture's own size, 16 by 24; the next call scales it to 8
    // by 12.
    const HBITMAP natural = GpiLoadBitmap(hps, NULLHANDLE, kBlueBitmap, 0, 0);
    const HBITMAP scaled = GpiLoadBitmap(hps, NULLHANDLE, kBlueBitmap, 8, 12);
    EXPECT_EQ(GpiLoadBitmap(hps, NULLHANDLE, 9999, 0, 0), NULLHANDLE);
    BITMAPINFOHEADER2 a{};
    BITMAPINFOHEADER2 b{};
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(natural, &a));
    ASSERT_TRUE(GpiQueryBitmapInfoHeader(scaled, &b));
    EXPECT_EQ(a.cx, 16u);
    EXPECT_EQ(a.cy, 24u);
    EXPECT_EQ(b.cx, 8u);
    EXPECT_EQ(b.cy, 12u);
    // A bitmap does not end with the space it was loaded through: natural is drawn by a later
    // paint.
    WinReleasePS(hps);
    static HBITMAP drawn = NULLHANDLE;
    // Assigned apart from the declaration, because a static's initialiser runs only once and would
    // keep an old handle if the test ran again in the same process.
    drawn = natural;
    g_paint = [](HWND, HPS ps, const RECTL&) {
        const RECTL all{0, 0, 80, 80};
        WinFillRect(ps, &all, CLR_WHITE);
        // From this lower left corner the 16 by 24 picture covers x 10 to 25 and y 20 to 43. The
        // checks below take its two opposite corners and the first points past its right and upper
        // edges.
        const POINTL at{10, 20};
        WinDrawBitmap(ps, drawn, nullptr, &at, 0, 0, DBM_IMAGEATTRS);
    };
    const QImage image = Shot(hwnd);
    EXPECT_EQ(At(image, 10, 20), QColor(Qt::blue));
    EXPECT_EQ(At(image, 25, 43), QColor(Qt::blue));
    EXPECT_EQ(At(image, 26, 20), QColor(Qt::white));
    EXPECT_EQ(At(image, 10, 44), QColor(Qt::white));
    EXPECT_TRUE(GpiDeleteBitmap(natural));
    EXPECT_FALSE(GpiDeleteBitmap(natural));
    GpiDeleteBitmap(scaled);
    const HBITMAP check = WinGetSysBitmap(HWND_DESKTOP, SBMP_MENUCHECK);
    BITMAPINFOHEADER2 c{};
    EXPECT_TRUE(GpiQueryBitmapInfoHeader(check, &c));
    EXPECT_GT(c.cy, 0u);
    // The system bitmap was handed out to the caller, who deletes it like a loaded one.
    GpiDeleteBitmap(check);
}

TEST_F(PaintTest, SpacesOfADestroyedWindowEndWithIt) {
    const HWND hwnd = MakeWindow(PaintProc, HWND_DESKTOP, 0, 0, 20, 20);
    const HPS hps = WinGetPS(hwnd);
    ASSERT_NE(hps, NULLHANDLE);
    const RECTL r{0, 0, 5, 5};
    // Drawing works first, so the failure after WinDestroyWindow is due to the destroyed window
    // and not to the arguments.
    EXPECT_TRUE(WinFillRect(hps, &r, CLR_RED));
    WinDestroyWindow(hwnd);
    EXPECT_FALSE(WinFillRect(hps, &r, CLR_RED));
    // The space has already gone with its window, so there is nothing left to release.
    EXPECT_FALSE(WinReleasePS(hps));
}

TEST_F(PaintTest, ASpaceEndsWithItsPaintAndThenFails) {
    static HPS kept = NULLHANDLE;
    const HWND hwnd = MakeWindow(PaintProc, HWND_DESKTOP, 0, 0, 20, 20);
    // PaintProc ends the space as soon as this lambda returns, so kept is a stale handle by the
    // time Shot is done.
    g_paint = [](HWND, HPS hps, const RECTL&) { kept = hps; };
    Shot(hwnd);
    EXPECT_NE(kept, NULLHANDLE);
    EXPECT_FALSE(GpiSetColor(kept, CLR_RED));
    const RECTL r{0, 0, 1, 1};
    EXPECT_FALSE(WinFillRect(kept, &r, CLR_RED));
    // WinDrawText returns the number of characters drawn, so its failure is 0 and not FALSE.
    EXPECT_EQ(WinDrawText(kept, -1, "x", const_cast<RECTL*>(&r), 0, 0, 0), 0);
}

} // namespace
