// Any bytes, read as a strong envelope under a fixed pass phrase, must give the text or the
// envelope's refusal, and a text that opens must give a tree or the XML reader's error; every
// other exception, crash, leak or hang is a finding. Keys are derived only for the cheapest
// settings (as the seeds have them): a header asking for more is refused here once it has been
// parsed, where a reader would spend what it asks. The same bytes taken as a text must come
// back whole through the envelope, and not at all once any byte of the sealed file changed.
#include "base/stream.h"
#include "crypto/strong.h"
#include "xml/reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr char kPassPhrase[] = "fuzz pass phrase";
constexpr KdfSettings kCheap{1, 8192, 1};

// The key of the last salt seen, so that mutations elsewhere cost no derivation.
std::shared_ptr<const StrongKey>& LastKey() {
    static std::shared_ptr<const StrongKey> key;
    return key;
}

void ReadAsFile(const std::uint8_t* data, std::size_t size) {
    StrongHeader header;
    try {
        header = ParseStrongHeader(data, size);
    } catch (const EEnvelopeError&) {
        return;
    }
    if (!(header.kdf == kCheap)) {
        return;
    }
    std::shared_ptr<const StrongKey>& key = LastKey();
    if (key == nullptr || !key->Fits(header)) {
        key = std::make_shared<const StrongKey>(kPassPhrase, header.salt, header.kdf);
    }
    TMemoryStream file, text;
    file.WriteBuffer(data, std::int64_t(size));
    file.SetPosition(0);
    try {
        ReadStrongEnvelope(file, text, "not needed: the key fits", key);
    } catch (const EEnvelopeError&) {
        return;
    }
    try {
        ReadXMLStream(text);
    } catch (const EXMLReadError&) {
    }
}

void SealAndOpen(const std::uint8_t* data, std::size_t size) {
    static const auto key = StrongKey::Draw(kPassPhrase, kCheap);
    TMemoryStream text, file, back;
    text.WriteBuffer(data, std::int64_t(size));
    WriteStrongEnvelope(text, file, *key);
    if (file.Size() != std::int64_t(size + kStrongHeaderSize + kStrongTagSize)) {
        std::abort();
    }
    file.SetPosition(0);
    ReadStrongEnvelope(file, back, kPassPhrase, key);
    if (back.Size() != std::int64_t(size) ||
        (size > 0 && std::memcmp(back.Memory(), data, size) != 0)) {
        std::abort();
    }
    // One byte changed, where the input's first byte says: refused, whatever it was.
    const std::size_t at = size > 0 ? data[0] % std::size_t(file.Size()) : 0;
    if (at >= 8 && at < 36) {
        return; // the settings and salt: a derivation of their own, as ReadAsFile shows
    }
    file.Memory()[at] ^= 0x01;
    file.SetPosition(0);
    try {
        ReadStrongEnvelope(file, back, kPassPhrase, key);
    } catch (const EEnvelopeError&) {
        return;
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ReadAsFile(data, size);
    SealAndOpen(data, size);
    return 0;
}
