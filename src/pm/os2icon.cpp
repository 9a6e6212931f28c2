// Icons in OS/2's own format: a monochrome icon ("IC"), a colour icon ("CI": the mask, then
// the colours) or an array of them ("BA"), with 1.x or 2.x bitmap headers. Rows run from the
// bottom; the mask's upper half is AND, its lower half XOR.

#include "pm/detail/os2icon.h"

#include <cstdint>
#include <vector>

namespace pm::detail {

namespace {

// Decodes OS/2 icon and pointer data held in memory into ARGB images. ReadOs2Icon takes a single
// icon or walks the chain of array entries and hands each start to ReadIcon, which reads the
// mask's header with ReadHeader and, for the colour types, a second header right behind the mask's
// colour table. Pixels are not copied: bitmap offsets count from the start of the whole data. Bit
// and Pixel read without bounds checks, so they may run only on a Bitmap for which ReadHeader
// returned true.
class Reader {
public:
    explicit Reader(const QByteArray& data) : data_(data) {}
    // Subtracting instead of adding pos + n keeps a huge n from wrapping round. With 20 bytes,
    // Has(18, 2) holds and Has(18, 3) does not.
    bool Has(std::size_t pos, std::size_t n) const {
        return pos <= static_cast<std::size_t>(data_.size()) &&
               n <= static_cast<std::size_t>(data_.size()) - pos;
    }
    std::uint32_t U8(std::size_t pos) const {
        return static_cast<unsigned char>(data_[static_cast<qsizetype>(pos)]);
    }
    std::uint32_t U16(std::size_t pos) const { return U8(pos) | (U8(pos + 1) << 8); }
    std::uint32_t U32(std::size_t pos) const { return U16(pos) | (U16(pos + 2) << 16); }

private:
    // Only a reference, so the byte array must outlive the reader.
    const QByteArray& data_;
};

struct Bitmap {
    std::uint32_t type = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bits = 0;
    std::size_t offBits = 0;
    std::vector<QRgb> palette;
};

// Builds the tag as U16 reads it, first letter in the low byte: 'I' (0x49) and 'C' (0x43) give
// 0x4349.
constexpr std::uint32_t Type(char a, char b) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8);
}

// One file header with its bitmap header and colour table; *next is where what follows starts.
bool ReadHeader(const Reader& r, std::size_t pos, Bitmap* out, std::size_t* next) {
    if (!r.Has(pos, 18)) {
        return false;
    }
    out->type = r.U16(pos);
    out->offBits = r.U32(pos + 10);
    const std::uint32_t cbFix = r.U32(pos + 14);
    std::size_t entry;
    if (cbFix == 12) {
        if (!r.Has(pos + 14, 12)) {
            return false;
        }
        out->width = r.U16(pos + 18);
        out->height = r.U16(pos + 20);
        out->bits = r.U16(pos + 24);
        entry = 3;
    } else if (cbFix >= 16 && cbFix <= 64) {
        if (!r.Has(pos + 14, cbFix)) {
            return false;
        }
        out->width = r.U32(pos + 18);
        out->height = r.U32(pos + 22);
        out->bits = r.U16(pos + 28);
        // A 16-byte header ends at pos + 30, just behind the bit count, so this field is looked at
        // only from 20 bytes on.
        if (cbFix >= 20 && r.U32(pos + 30) != 0) {
            return false; // compressed bitmaps are not read
        }
        entry = 4;
    } else {
        return false;
    }
    // The height may be twice the width limit because a mask stacks two halves. The depths are
    // those Pixel can decode, and its default case counts on 24.
    if (out->width == 0 || out->height == 0 || out->width > 1024 || out->height > 2048 ||
        (out->bits != 1 && out->bits != 4 && out->bits != 8 && out->bits != 24)) {
        return false;
    }
    const std::size_t colours = out->bits <= 8 ? (std::size_t{1} << out->bits) : 0;
    const std::size_t table = pos + 14 + cbFix;
    if (!r.Has(table, colours * entry)) {
        return false;
    }
    out->palette.clear();
    for (std::size_t i = 0; i < colours; ++i) {
        const std::size_t at = table + i * entry;
        out->palette.push_back(qRgb(static_cast<int>(r.U8(at + 2)), static_cast<int>(r.U8(at + 1)),
                                    static_cast<int>(r.U8(at))));
    }
    *next = table + colours * entry;
    // Rows are padded to 4 bytes: 33 pixels at 1 bit give (33 + 31) / 32 = 2 words, so 8 bytes.
    const std::size_t rowBytes = ((out->width * out->bits + 31) / 32) * 4;
    return r.Has(out->offBits, rowBytes * out->height);
}

// The pixel at column x of row y (from the bottom).
QRgb Pixel(const Reader& r, const Bitmap& b, std::uint32_t x, std::uint32_t y) {
    const std::size_t rowBytes = ((b.width * b.bits + 31) / 32) * 4;
    const std::size_t row = b.offBits + y * rowBytes;
    switch (b.bits) {
    case 1:
        // The leftmost pixel is the high bit: x = 10 is in byte 1, shifted right by 5.
        return b.palette[(r.U8(row + x / 8) >> (7 - x % 8)) & 1];
    case 4:
        return b.palette[(r.U8(row + x / 2) >> (x % 2 == 0 ? 4 : 0)) & 0xF];
    case 8:
        return b.palette[r.U8(row + x)];
    default:
        return qRgb(static_cast<int>(r.U8(row + x * 3 + 2)),
                    static_cast<int>(r.U8(row + x * 3 + 1)), static_cast<int>(r.U8(row + x * 3)));
    }
}

bool Bit(const Reader& r, const Bitmap& mask, std::uint32_t x, std::uint32_t y) {
    const std::size_t rowBytes = ((mask.width + 31) / 32) * 4;
    return ((r.U8(mask.offBits + y * rowBytes + x / 8) >> (7 - x % 8)) & 1) != 0;
}

// One icon ("IC", "PT", "CI", "CP") at pos.
QImage ReadIcon(const Reader& r, std::size_t pos) {
    Bitmap mask;
    std::size_t next = 0;
    if (!ReadHeader(r, pos, &mask, &next) || mask.bits != 1 || mask.height % 2 != 0) {
        return QImage();
    }
    const bool colour = mask.type == Type('C', 'I') || mask.type == Type('C', 'P');
    if (!colour && mask.type != Type('I', 'C') && mask.type != Type('P', 'T')) {
        return QImage();
    }
    const std::uint32_t w = mask.width;
    // A 32 x 64 mask describes a 32 x 32 icon, and the colour bitmap must have that halved height.
    const std::uint32_t h = mask.height / 2;
    Bitmap image;
    if (colour) {
        std::size_t after = 0;
        if (!ReadHeader(r, next, &image, &after) || image.width != w || image.height != h) {
            return QImage();
        }
    }
    QImage out(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const bool andBit = Bit(r, mask, x, y + h);
            const bool xorBit = Bit(r, mask, x, y);
            QRgb c;
            if (andBit) {
                c = qRgba(0, 0, 0, 0); // the screen shows through (inverted or not)
            } else if (colour) {
                c = Pixel(r, image, x, y);
            } else {
                c = mask.palette[xorBit ? 1 : 0];
            }
            out.setPixel(static_cast<int>(x), static_cast<int>(h - 1 - y), c);
        }
    }
    return out;
}

} // namespace

// Checks the two-letter tag alone, so a match does not mean that ReadOs2Icon will find an image.
bool LooksLikeOs2Icon(const QByteArray& data) {
    if (data.size() < 2) {
        return false;
    }
    const std::uint32_t t = Reader(data).U16(0);
    return t == Type('I', 'C') || t == Type('C', 'I') || t == Type('P', 'T') ||
           t == Type('C', 'P') || t == Type('B', 'A');
}

std::vector<QImage> ReadOs2Icon(const QByteArray& data) {
    std::vector<QImage> images;
    const Reader r(data);
    if (!r.Has(0, 2)) {
        return images;
    }
    if (r.U16(0) != Type('B', 'A')) {
        QImage one = ReadIcon(r, 0);
        if (!one.isNull()) {
            images.push_back(one);
        }
        return images;
    }
    // The array: each entry names the offset of the next, 0 ending it.
    std::size_t pos = 0;
    for (int guard = 0; guard < 64 && r.Has(pos, 14) && r.U16(pos) == Type('B', 'A'); ++guard) {
        // The icon starts behind the 14-byte array header; one that cannot be read is skipped and
        // the walk goes on.
        QImage one = ReadIcon(r, pos + 14);
        if (!one.isNull()) {
            images.push_back(one);
        }
        const std::size_t next = r.U32(pos + 6);
        // Offsets must grow, so a chain cannot loop back; the guard also caps it at 64 entries.
        if (next == 0 || next <= pos) {
            break;
        }
        pos = next;
    }
    return images;
}

} // namespace pm::detail
