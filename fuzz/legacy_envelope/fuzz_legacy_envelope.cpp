// Any bytes, read as a legacy encrypted file under a fixed pass phrase, must give a tree, none
// (the text does not start as XML), a stream read error (too short) or the XML reader's error;
// every other exception, crash, leak or hang is a finding. The same bytes taken as a text must
// come back whole through a save and a load of the envelope.
#include "base/exception.h"
#include "base/stream.h"
#include "crypto/envelope.h"
#include "xml/reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char kPassPhrase[] = "fuzz pass phrase";

// A file stand-in whose bytes are kept when the envelope releases it.
class Kept : public TMemoryStream {
public:
    explicit Kept(std::string& into) : into_(into) {}
    ~Kept() override { into_.assign(Memory() == nullptr ? "" : Memory(), std::size_t(Size())); }

private:
    std::string& into_;
};

std::unique_ptr<TMemoryStream> StreamOf(const void* bytes, std::size_t size) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(bytes, std::int64_t(size));
    stream->SetPosition(0);
    return stream;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        ReadEncryptedDocument(StreamOf(data, size), kPassPhrase);
    } catch (const EReadError&) {
    } catch (const EXMLReadError&) {
    }
    if (EnvelopeCipher().Initialized()) {
        std::abort(); // a key outlived the operation
    }

    const auto text = StreamOf(data, size);
    std::string file;
    EncryptEnvelope(*text, std::make_unique<Kept>(file), kPassPhrase, EnvelopeCipher());
    TMemoryStream back;
    DecryptEnvelope(StreamOf(file.data(), file.size()), back, kPassPhrase, EnvelopeCipher());
    if (file.size() != size + 16 || back.Size() != std::int64_t(size) ||
        (size > 0 && std::memcmp(back.Memory(), data, size) != 0)) {
        std::abort();
    }
    return 0;
}
