// The clipboard, the resource registry, file icons and code-page conversion at the boundary.

#include "fixture.h"
#include "os/sharedmem.h"
#include "pictures.h"
#include "pm/detail/core.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

class ServicesTest : public PmTest {
protected:
    void SetUp() override {
        PmTest::SetUp();
        RegisterTestPictures();
    }

    // What the clipboard copy of the application does, step by step.
    bool Copy(const char* text) {
        if (!WinOpenClipbrd(hab)) {
            return false;
        }
        PVOID block = nullptr;
        if (DosAllocSharedMem(&block, nullptr, static_cast<ULONG>(std::strlen(text) + 1),
                              PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GIVEABLE) != NO_ERROR) {
            WinCloseClipbrd(hab);
            return false;
        }
        std::strcpy(static_cast<char*>(block), text);
        WinEmptyClipbrd(hab);
        const bool set =
            WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(block), CF_TEXT, CFI_POINTER);
        WinCloseClipbrd(hab);
        return set;
    }
};

TEST_F(ServicesTest, ClipboardTakesOneTextMarkedSecretAndTheNextReplacesIt) {
    ASSERT_TRUE(Copy("----"));
    EXPECT_EQ(pmtest::ClipboardText(), "----");
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    ASSERT_TRUE(Copy("s3cr\xC3\xA9t"));
    EXPECT_EQ(pmtest::ClipboardText(), "s3cr\xC3\xA9t");
    const auto* data = reinterpret_cast<const char*>(WinQueryClipbrdData(hab, CF_TEXT));
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, "s3cr\xC3\xA9t");
}

TEST_F(ServicesTest, ClipboardRefusesWhatIsNotASharedBlockOrNotOpen) {
    char local[] = "stack";
    EXPECT_FALSE(WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(local), CF_TEXT, CFI_POINTER));
    ASSERT_TRUE(WinOpenClipbrd(hab));
    EXPECT_FALSE(WinOpenClipbrd(hab));
    EXPECT_FALSE(WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(local), CF_TEXT, CFI_POINTER));
    EXPECT_TRUE(WinCloseClipbrd(hab));
    EXPECT_FALSE(WinCloseClipbrd(hab));
    EXPECT_FALSE(WinOpenClipbrd(NULLHANDLE));
}

TEST_F(ServicesTest, StringsAndMessagesComeFromTheRegistryWithTheBufferRule) {
    RegisterStringResource(204, " Open file ");
    RegisterMessageResource(1502, "A file by that name exists! Overwrite?");
    char buffer[80];
    EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 204, sizeof buffer, buffer), 11);
    EXPECT_STREQ(buffer, " Open file ");
    EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 204, 6, buffer), 5);
    EXPECT_STREQ(buffer, " Open");
    EXPECT_EQ(WinLoadMessage(hab, NULLHANDLE, 1502, sizeof buffer, buffer), 38);
    EXPECT_STREQ(buffer, "A file by that name exists! Overwrite?");
    buffer[0] = 'x';
    EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 9999, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(WinLoadMessage(hab, NULLHANDLE, 204, sizeof buffer, buffer), 0); // another table
}

TEST_F(ServicesTest, PointerResourcesAreSharedAndMissingOnesFail) {
    const HPOINTER a = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, kRedPointer);
    const HPOINTER b = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, kRedPointer);
    ASSERT_NE(a, NULLHANDLE);
    EXPECT_EQ(a, b);
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 4711), NULLHANDLE);
    EXPECT_TRUE(WinDestroyPointer(a));
    EXPECT_TRUE(WinDestroyPointer(b));
    EXPECT_FALSE(WinDestroyPointer(b));
}

TEST_F(ServicesTest, FileIconsComeFromIconFilesOrTheDesktopAndNotForMissingFiles) {
    const std::string ico = pmtest::ArtifactPath("services-test.ico");
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(QColor(0, 200, 0));
    ASSERT_TRUE(picture.save(QString::fromStdString(ico), "ICO"));
    const std::string text = pmtest::ArtifactPath("services-test.txt");
    std::FILE* f = std::fopen(text.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("plain", f);
    std::fclose(f);

    EXPECT_EQ(WinLoadFileIcon(pmtest::ArtifactPath("does-not-exist.ico").c_str(), FALSE),
              NULLHANDLE);
    const HPOINTER icon = WinLoadFileIcon(ico.c_str(), FALSE);
    ASSERT_NE(icon, NULLHANDLE);
    EXPECT_EQ(WinLoadFileIcon(ico.c_str(), FALSE), icon); // shared
    const HPOINTER own = WinLoadFileIcon(ico.c_str(), TRUE);
    EXPECT_NE(own, icon);
    const HPOINTER kind = WinLoadFileIcon(text.c_str(), FALSE);
    EXPECT_NE(kind, NULLHANDLE);

    // The icon file's own picture shows.
    const HWND box = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", SS_ICON | WS_VISIBLE, 0, 0, 40,
                                     40, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    WinSendMsg(box, SM_SETHANDLE, MPFROMLONG(icon), MPVOID);
    const QImage shot = detail::FindWindow(box)->widget->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(20, 20)), QColor(0, 200, 0));
    EXPECT_TRUE(WinFreeFileIcon(own));
    EXPECT_TRUE(WinFreeFileIcon(kind));
}

TEST_F(ServicesTest, TypedTextArrivesInTheProcessCodePage) {
    pmtest::UseCharset("ISO-8859-1");
    const HWND entry = WinCreateWindow(HWND_DESKTOP, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 0,
                                       0, 100, 30, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    pmtest::TypeText(entry, "caf\xE9");
    char buffer[16];
    EXPECT_EQ(WinQueryWindowText(entry, sizeof buffer, buffer), 4);
    EXPECT_STREQ(buffer, "caf\xE9");
    pmtest::UseCharset(nullptr);
    EXPECT_EQ(WinQueryWindowText(entry, sizeof buffer, buffer), 5);
    EXPECT_STREQ(buffer, "caf\xC3\xA9");
}

} // namespace
