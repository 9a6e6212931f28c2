#include "base/exception.h"
#include "base/stream.h"
#include "crypto/envelope.h"
#include "openssl_peer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// A file stand-in that hands its bytes to the test when the envelope releases it.
class SinkStream : public TMemoryStream {
public:
    SinkStream(std::string* sink, bool* released) : sink_(sink), released_(released) {}
    ~SinkStream() override {
        if (sink_ != nullptr) {
            sink_->assign(Memory() == nullptr ? "" : Memory(), std::size_t(Size()));
        }
        *released_ = true;
    }

private:
    std::string* sink_;
    bool* released_;
};

class FullDisk : public TMemoryStream {
public:
    explicit FullDisk(bool* released) : released_(released) {}
    ~FullDisk() override { *released_ = true; }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }

private:
    bool* released_;
};

std::string Seal(const std::string& text, const std::string& passPhrase) {
    TMemoryStream plain;
    plain.WriteText(text);
    std::string file;
    bool released = false;
    EncryptEnvelope(plain, std::make_unique<SinkStream>(&file, &released), passPhrase,
                    EnvelopeCipher());
    EXPECT_TRUE(released);
    EXPECT_FALSE(EnvelopeCipher().Initialized()) << "no key outlives the operation";
    return file;
}

std::string Open(const std::string& file, const std::string& passPhrase) {
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteText(file);
    stream->SetPosition(0);
    TMemoryStream plain;
    DecryptEnvelope(std::move(stream), plain, passPhrase, EnvelopeCipher());
    EXPECT_FALSE(EnvelopeCipher().Initialized());
    return std::string(plain.Memory() == nullptr ? "" : plain.Memory(), std::size_t(plain.Size()));
}

TEST(Envelope, LayoutKeyAndTailAsOpenSslComputesThem) {
    for (std::size_t size : {0, 1, 7, 8, 21, 100, 8192, 10001}) {
        const Bytes data = RandomBytes(size, std::uint32_t(size));
        const std::string text(data.begin(), data.end());
        const std::string passPhrase = "correct horse";
        const std::string file = Seal(text, passPhrase);
        ASSERT_EQ(file.size(), 16 + size);

        const std::string keyInput = file.substr(0, 8) + passPhrase;
        const Bytes key = peer::Sha256(Bytes(keyInput.begin(), keyInput.end()));
        const Bytes iv(file.begin() + 8, file.begin() + 16);
        const Bytes cipherText(file.begin() + 16, file.end());
        const std::size_t full = size / 8 * 8;
        const Bytes head =
            peer::BlowfishCbc(false, key, iv, Bytes(cipherText.begin(), cipherText.begin() + full));
        ASSERT_EQ(Bytes(data.begin(), data.begin() + full), head) << size;
        // The tail: the last chaining value enciphered once more, as a key stream.
        const Bytes last =
            full == 0 ? iv : Bytes(cipherText.begin() + full - 8, cipherText.begin() + full);
        const Bytes stream = peer::BlowfishEcbEncrypt(key, last);
        for (std::size_t i = full; i < size; ++i) {
            ASSERT_EQ(std::uint8_t(cipherText[i] ^ stream[i - full]), data[i]) << size;
        }
        EXPECT_EQ(Open(file, passPhrase), text);
    }
}

TEST(Envelope, EverySaveDrawsAFreshSaltAndVector) {
    const std::string text = "<?xml version=\"1.0\"?><CorvaneData/>";
    const std::string first = Seal(text, "pass"), second = Seal(text, "pass");
    EXPECT_NE(first.substr(0, 8), second.substr(0, 8));
    EXPECT_NE(first.substr(8, 8), second.substr(8, 8));
    EXPECT_NE(first.substr(16), second.substr(16));
    EXPECT_EQ(Open(first, "pass"), text);
    EXPECT_EQ(Open(second, "pass"), text);
}

TEST(Envelope, PassPhrasesAreExactBytes) {
    const std::string text = "<?xml version=\"1.0\"?><CorvaneData/>";
    const std::string file = Seal(text, "Pass Phrase");
    EXPECT_NE(Open(file, "pass phrase"), text);
    EXPECT_NE(Open(file, "Pass Phrase "), text);
    EXPECT_NE(Open(file, ""), text);
    EXPECT_EQ(Open(file, "Pass Phrase"), text);
    const std::string empty = Seal(text, "");
    EXPECT_EQ(Open(empty, ""), text);
    EXPECT_NE(Open(empty, "x"), text);
}

TEST(Envelope, FilesShorterThanTheHeaderAreAReadErrorAndAreReleased) {
    for (std::size_t size : {0, 8, 15}) {
        std::string ignored;
        bool released = false;
        auto file = std::make_unique<SinkStream>(nullptr, &released);
        file->WriteText(std::string(size, 'x'));
        file->SetPosition(0);
        TMemoryStream plain;
        try {
            DecryptEnvelope(std::move(file), plain, "pass", EnvelopeCipher());
            ADD_FAILURE() << "no exception for " << size << " bytes";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "Stream read error");
        }
        EXPECT_TRUE(released) << size;
        EXPECT_FALSE(EnvelopeCipher().Initialized());
    }
    EXPECT_EQ(Open(std::string(16, 'x'), "pass"), "");
}

TEST(Envelope, AWriteFailurePassesOnAndLeavesNoKey) {
    TMemoryStream plain;
    plain.WriteText("<?xml version=\"1.0\"?>");
    bool released = false;
    try {
        EncryptEnvelope(plain, std::make_unique<FullDisk>(&released), "pass", EnvelopeCipher());
        ADD_FAILURE() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    EXPECT_TRUE(released);
    EXPECT_FALSE(EnvelopeCipher().Initialized());
}

TEST(Envelope, OneCipherForTheWholeRun) {
    CreateEnvelopeCipher();
    EXPECT_EQ(&EnvelopeCipher(), &EnvelopeCipher());
    EXPECT_FALSE(EnvelopeCipher().Initialized());
}

} // namespace
