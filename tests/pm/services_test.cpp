// The clipboard, the resource registry, file icons and code-page conversion at the boundary.

#include "fixture.h"
#include "os/sharedmem.h"
#include "pictures.h"
#include "pm/detail/core.h"
#include "pm/detail/os2icon.h"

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
        // One byte more than strlen, for the null byte that strcpy writes.
        if (DosAllocSharedMem(&block, nullptr, static_cast<ULONG>(std::strlen(text) + 1),
                              PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GIVEABLE) != NO_ERROR) {
            // Closed on this path too, since a clipboard left open refuses the next
            // WinOpenClipbrd.
            WinCloseClipbrd(hab);
            return false;
        }
        std::strcpy(static_cast<char*>(block), text);
        WinEmptyClipbrd(hab);
        // CFI_POINTER says that the value is a memory address. Copy does not free the block
        // afterwards, because under PM's rules it belongs to the clipboard once it is set.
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
    // Clipboard managers that know this KDE hint keep text marked "secret" out of their history.
    EXPECT_EQ(mime->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    // The text is UTF-8, with C3 A9 as one accented letter, and must come back byte for byte.
    ASSERT_TRUE(Copy("s3cr\xC3\xA9t"));
    EXPECT_EQ(pmtest::ClipboardText(), "s3cr\xC3\xA9t");
    const auto* data = reinterpret_cast<const char*>(WinQueryClipbrdData(hab, CF_TEXT));
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, "s3cr\xC3\xA9t");
}

TEST_F(ServicesTest, ClipboardRefusesWhatIsNotASharedBlockOrNotOpen) {
    char local[] = "stack";
    // Refused here because the clipboard is not open. The same call below, with it open, is
    // refused because the address is on the stack and not in a shared block.
    EXPECT_FALSE(WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(local), CF_TEXT, CFI_POINTER));
    ASSERT_TRUE(WinOpenClipbrd(hab));
    // The clipboard does not nest: a second open fails even for the same anchor block, and one
    // close is enough.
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
    // The result counts the characters without the null byte, and the blanks at both ends are
    // kept: 1 + 4 + 1 + 4 + 1 = 11.
    EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 204, sizeof buffer, buffer), 11);
    EXPECT_STREQ(buffer, " Open file ");
    // A buffer of 6 holds five characters and the null byte, so the text is cut to " Open" and
    // still terminated.
    EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 204, 6, buffer), 5);
    EXPECT_STREQ(buffer, " Open");
    EXPECT_EQ(WinLoadMessage(hab, NULLHANDLE, 1502, sizeof buffer, buffer), 38);
    EXPECT_STREQ(buffer, "A file by that name exists! Overwrite?");
    // Spoils the old text, so the check below shows that a failed load writes an empty string.
    buffer[0] = 'x';
    EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 9999, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(WinLoadMessage(hab, NULLHANDLE, 204, sizeof buffer, buffer), 0); // another table
}

TEST_F(ServicesTest, PointerResourcesAreSharedAndMissingOnesFail) {
    const HPOINTER a = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, kRedPointer);
    const HPOINTER b = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, kRedPointer);
    ASSERT_NE(a, NULLHANDLE);
    // Loading the same id again gives the same handle, but each load needs its own
    // WinDestroyPointer: two succeed below and the third fails.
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
    // Fails if Qt has no writer for the ICO format, which would leave the checks below without a
    // file.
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
    // TRUE asks for a private icon, so a new handle comes back although the file is already
    // loaded.
    const HPOINTER own = WinLoadFileIcon(ico.c_str(), TRUE);
    EXPECT_NE(own, icon);
    const HPOINTER kind = WinLoadFileIcon(text.c_str(), FALSE);
    EXPECT_NE(kind, NULLHANDLE);

    // The icon file's own picture shows.
    const HWND box = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", SS_ICON | WS_VISIBLE, 0, 0, 40,
                                     40, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    WinSendMsg(box, SM_SETHANDLE, MPFROMLONG(icon), MPVOID);
    const QImage shot = pm::detail::FindWindow(box)->widget->grab().toImage();
    // The picture is 32 wide in a box of 40, so (20, 20) lies inside it whether it sits in a
    // corner or in the middle.
    EXPECT_EQ(QColor(shot.pixel(20, 20)), QColor(0, 200, 0));
    EXPECT_TRUE(WinFreeFileIcon(own));
    EXPECT_TRUE(WinFreeFileIcon(kind));
}

TEST_F(ServicesTest, TypedTextArrivesInTheProcessCodePage) {
    // Set before typing, because the bytes given to TypeText are in this code page: E9 is one
    // accented letter.
    pmtest::UseCharset("ISO-8859-1");
    const HWND entry = WinCreateWindow(HWND_DESKTOP, WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 0,
                                       0, 100, 30, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    pmtest::TypeText(entry, "caf\xE9");
    char buffer[16];
    EXPECT_EQ(WinQueryWindowText(entry, sizeof buffer, buffer), 4);
    EXPECT_STREQ(buffer, "caf\xE9");
    pmtest::UseCharset(nullptr);
    // Nothing was typed again. The field gives the same text in the code page in force when it is
    // read, so the accented letter now takes two bytes and the length goes from 4 to 5.
    EXPECT_EQ(WinQueryWindowText(entry, sizeof buffer, buffer), 5);
    EXPECT_STREQ(buffer, "caf\xC3\xA9");
}

} // namespace

namespace {

// Writes the low byte first, as the icon format stores its numbers: 0x1234 becomes 34 12. The
// array must already be long enough.
void Put16(QByteArray& b, std::size_t at, unsigned v) {
    b[static_cast<qsizetype>(at)] = static_cast<char>(v & 0xFF);
    b[static_cast<qsizetype>(at + 1)] = static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 138 is written as 8A 00 00 00.
void Put32(QByteArray& b, std::size_t at, unsigned v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
// Writes a 14-byte file header and the 12-byte bitmap header behind it, 26 bytes in all, so the
// palette starts at at + 26. offBits counts from the start of the file and not from this header.
void Header(QByteArray& b, std::size_t at, unsigned offBits, unsigned cx, unsigned cy,
            unsigned bits) {
    b[static_cast<qsizetype>(at)] = 'C';
    b[static_cast<qsizetype>(at + 1)] = 'I';
    Put32(b, at + 2, 26);
    Put32(b, at + 10, offBits);
    Put32(b, at + 14, 12);
    Put16(b, at + 18, cx);
    Put16(b, at + 20, cy);
    Put16(b, at + 22, 1);
    Put16(b, at + 24, bits);
}

// A 4 by 4 colour icon: the left column lets the screen through, the bottom row is red, the
// rest blue. Offsets are relative to `base`, where the icon starts in the file.
QByteArray ColourIcon(std::size_t base, std::size_t total) {
    QByteArray b(static_cast<qsizetype>(total), '\0');
    // Two headers with their palettes come before the bits: 26 + 2 * 3 = 32 bytes for the mask and
    // 26 + 16 * 3 = 74 for the colours, 106 together. The mask bits take 8 rows of 4 bytes, so the
    // colour bits start 138 bytes after base.
    const std::size_t mask = base + 106;
    const std::size_t colour = mask + 32;
    // The mask is twice as high as the icon, since it holds two masks of 4 rows each. The first 4
    // rows in the file stay zero, and the loop below fills the other 4.
    Header(b, base, static_cast<unsigned>(mask), 4, 8, 1);
    b[static_cast<qsizetype>(base + 26 + 3)] = '\xFF'; // mask palette: 0 black, 1 white
    b[static_cast<qsizetype>(base + 26 + 4)] = '\xFF';
    b[static_cast<qsizetype>(base + 26 + 5)] = '\xFF';
    Header(b, base + 32, static_cast<unsigned>(colour), 4, 4, 4);
    const std::size_t palette = base + 32 + 26;
    b[static_cast<qsizetype>(palette + 3 * 1 + 2)] = '\xFF'; // 1: red (blue, green, red)
    b[static_cast<qsizetype>(palette + 3 * 2 + 0)] = '\xFF'; // 2: blue
    for (std::size_t row = 0; row < 4; ++row) {
        // Rows are padded to 4 bytes, and the highest bit of the first byte is the leftmost pixel.
        b[static_cast<qsizetype>(mask + (4 + row) * 4)] = '\x80'; // AND: x = 0 is transparent
        // Each byte holds two pixels of 4 bits, so two bytes fill a row: 11 11 is four times entry
        // 1, red. Rows are stored from the bottom up, which makes row 0 the bottom one.
        b[static_cast<qsizetype>(colour + row * 4)] = row == 0 ? '\x11' : '\x22';
        b[static_cast<qsizetype>(colour + row * 4 + 1)] = row == 0 ? '\x11' : '\x22';
    }
    return b;
}

} // namespace

TEST_F(ServicesTest, Os2IconFilesAreReadWithTheirMaskAndColours) {
    // 138 bytes up to the colour bits and 4 rows of 4 bytes make a complete file of 154.
    const QByteArray plain = ColourIcon(0, 138 + 16);
    std::vector<QImage> images = pm::detail::ReadOs2Icon(plain);
    ASSERT_EQ(images.size(), 1u);
    const QImage& icon = images[0];
    ASSERT_EQ(icon.size(), QSize(4, 4));
    // QImage counts y from the top, so this is the second row of the transparent left column.
    EXPECT_EQ(qAlpha(icon.pixel(0, 1)), 0);
    EXPECT_EQ(QColor(icon.pixel(1, 3)), QColor(Qt::red)); // the bottom row
    EXPECT_EQ(QColor(icon.pixel(2, 0)), QColor(Qt::blue));

    // The same icon inside an array.
    QByteArray array = ColourIcon(14, 14 + 138 + 16);
    array[0] = 'B';
    array[1] = 'A';
    Put32(array, 2, 14);
    EXPECT_EQ(pm::detail::ReadOs2Icon(array).size(), 1u);

    // Damaged files give nothing and never read past their end.
    for (qsizetype cut : {1, 20, 40, 110, 150}) {
        EXPECT_TRUE(pm::detail::ReadOs2Icon(plain.left(cut)).empty()) << cut;
    }
    QByteArray loop = array;
    Put32(loop, 6, 0); // an array whose next entry is itself ends
    EXPECT_EQ(pm::detail::ReadOs2Icon(loop).size(), 1u);

    const std::string path = pmtest::ArtifactPath("services-os2.ico");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Written with its exact size in binary mode, since the data is full of null bytes.
    std::fwrite(plain.constData(), 1, static_cast<std::size_t>(plain.size()), f);
    std::fclose(f);
    const HPOINTER hptr = WinLoadFileIcon(path.c_str(), TRUE);
    ASSERT_NE(hptr, NULLHANDLE);
    const HWND box = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", SS_ICON | WS_VISIBLE, 0, 0, 40,
                                     40, NULLHANDLE, HWND_TOP, 1, nullptr, nullptr);
    WinSendMsg(box, SM_SETHANDLE, MPFROMLONG(hptr), MPVOID);
    const QImage shot = pm::detail::FindWindow(box)->widget->grab().toImage();
    bool red = false;
    // The whole box is searched, so the test does not depend on where or how large the small icon
    // is drawn.
    for (int y = 0; y < shot.height() && !red; ++y) {
        for (int x = 0; x < shot.width() && !red; ++x) {
            red = QColor(shot.pixel(x, y)) == QColor(Qt::red);
        }
    }
    EXPECT_TRUE(red) << "the icon's own picture shows";
    WinFreeFileIcon(hptr);
}
