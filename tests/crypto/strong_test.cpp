/*
 * Tests the sealed file format: a 60-byte header, the XChaCha20-Poly1305 ciphertext and a 16-byte
 * tag, under a key derived with Argon2id from the pass phrase and the header's salt. Known answers
 * and direct libsodium calls check the envelope independently of its own code; Seal and Open then
 * cover round trips, damage and limits. The last tests read through DecipherStrongEnvelope, which
 * works in 64 KiB pieces, and look at what reached the output when it fails.
 */
#include "base/stream.h"
#include "crypto/strong.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sodium.h>
#include <string>
#include <vector>

namespace {

// One pass over 8192 KiB in one lane is the lowest setting the reader accepts, which keeps the
// many derivations here quick.
constexpr KdfSettings kCheap{1, 8192, 1};

// Internal linkage keeps this apart from the FromHex declared in openssl_peer.h, which returns a
// byte vector.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string Bytes(const std::uint8_t* p, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::string Seal(const std::string& text, const StrongKey& key) {
    TMemoryStream plain;
    plain.WriteText(text);
    TMemoryStream file;
    WriteStrongEnvelope(plain, file, key);
    // The length is passed explicitly because sealed bytes may include zeros.
    return std::string(file.Memory(), std::size_t(file.Size()));
}

// The text of a sealed file, or the envelope's error.
std::string Open(const std::string& file, const std::string& passPhrase,
                 std::shared_ptr<const StrongKey> known = {}) {
    TMemoryStream in;
    in.WriteText(file);
    in.SetPosition(0);
    TMemoryStream plain;
    ReadStrongEnvelope(in, plain, passPhrase, std::move(known));
    // An empty text can leave Memory() null, and a std::string must not be built from a null
    // pointer.
    return std::string(plain.Memory() == nullptr ? "" : plain.Memory(), std::size_t(plain.Size()));
}

constexpr char kText[] = "<?xml version=\"1.0\"?>\n<CorvaneData/>\n";

// Known answers from the algorithms' publications, through the calls the envelope makes.
TEST(StrongEnvelope, KeyDerivationIsArgon2idAsPublished) {
    // libsodium's own Argon2id v1.3 vector (pwhash_argon2id, tv3): t = 19, m = 4096 KiB, p = 1.
    const std::uint8_t salt[16] = {'>', 'A', ' ', '1', '6', '-', 'b', 'y',
                                   't', 'e', 's', ' ', 's', 'a', 'l', 't'};
    // 4096 KiB is below the 8192 a file may ask for: the constructor derives with what it is
    // given, and the limits apply to headers being read.
    const StrongKey key("^T5H$JYt39n%K*j:W]!1s?vg!:jGi]Ax?..l7[p0v:1jHTpla9;]bUN;?bWyCbtqg ", salt,
                        KdfSettings{19, 4096, 1});
    EXPECT_EQ(Bytes(key.Bytes(), 32),
              FromHex("96d07fb9ed643ed04c0467eccac3293e2804ea188d10a67dbecf2f2cd5434060"));
    EXPECT_EQ(Bytes(key.Salt(), 16), Bytes(salt, 16));
}

TEST(StrongEnvelope, TheCipherIsXChaCha20Poly1305AsPublished) {
    // draft-irtf-cfrg-xchacha-03, A.3.1, sealed in place and detached as the envelope does.
    std::string text = "Ladies and Gentlemen of the class of '99: If I could offer you only one "
                       "tip for the future, sunscreen would be it.";
    const std::string ad = FromHex("50515253c0c1c2c3c4c5c6c7");
    std::uint8_t key[32], nonce[24];
    for (int i = 0; i < 32; ++i) {
        key[i] = std::uint8_t(0x80 + i);
    }
    for (int i = 0; i < 24; ++i) {
        nonce[i] = std::uint8_t(0x40 + i);
    }
    // Input and output are the same buffer. The ciphertext is as long as the text, so the tag
    // needs its own 16 bytes and is joined on for the comparison.
    auto* p = reinterpret_cast<unsigned char*>(text.data());
    unsigned char tag[16];
    ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
                  p, tag, nullptr, p, text.size(),
                  reinterpret_cast<const unsigned char*>(ad.data()), ad.size(), nullptr, nonce,
                  key),
              0);
    EXPECT_EQ(text + Bytes(tag, 16),
              FromHex("bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b"
                      "4aa6440bf3a82f4eda7e39ae64c6708c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69"
                      "b982c1bb9e3f3fac2bc369488f76b2383565d3fff921f9664c97637da9768812f615c68b13b5"
                      "2ec0875924c1c7987947deafd8780acf49"));
}

TEST(StrongEnvelope, AFileMadeFromTheLayoutTableAloneOpens) {
    // Made by the tests' own writer (format2_peer.py, PyNaCl) with a fixed salt and nonce:
    // pass phrase "correct horse", t = 1, m = 8192 KiB.
    const std::string file =
        FromHex("4356580d0a1a0200010000000020000001000000000102030405060708090a0b"
                "0c0d0e0f202122232425262728292a2b2c2d2e2f3031323334353637e1f78b3f"
                "ddc2f729a0d8f413aab74c064642da87d7fc62c77e8bde6e2420fb9224061cae"
                "1b76263705c9d55b6e4c7c816d671eab8c");
    // A fixed file catches a mistake that writer and reader share, which a round trip would miss.
    // The second call shows that a trailing space counts as part of the pass phrase.
    EXPECT_EQ(Open(file, "correct horse"), kText);
    EXPECT_THROW(Open(file, "correct horse "), EWrongPassPhrase);
}

TEST(StrongEnvelope, ItsOwnFilesFollowTheTableByteForByte) {
    const auto key = StrongKey::Draw("correct horse", kCheap);
    const std::string file = Seal(kText, *key);
    ASSERT_EQ(file.size(), 60 + std::strlen(kText) + 16);
    const auto* b = reinterpret_cast<const std::uint8_t*>(file.data());
    // The explicit length keeps the final zero byte, the minor version, which would otherwise end
    // the string.
    EXPECT_EQ(file.substr(0, 8), std::string("CVX\r\n\x1a\x02\x00", 8));
    const auto le32 = [&](std::size_t at) {
        // Assembles the number byte by byte, lowest first, so the check does not depend on the
        // machine's byte order. Bytes 00 20 00 00 at offset 12 give 0x2000 = 8192.
        return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 |
               std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
    };
    EXPECT_EQ(le32(8), 1u);
    EXPECT_EQ(le32(12), 8192u);
    EXPECT_EQ(le32(16), 1u);
    EXPECT_EQ(file.substr(20, 16), Bytes(key->Salt(), 16));
    // libsodium straight from the table: the key of the salt, then the AEAD with bytes 0 to 59
    // as associated data.
    unsigned char derived[32];
    // crypto_pwhash takes its memory limit in bytes, hence 8192 * 1024 for the header's 8192 KiB;
    // the salt is read from offset 20.
    ASSERT_EQ(crypto_pwhash(derived, 32, "correct horse", 13, b + 20, 1, 8192 * 1024,
                            crypto_pwhash_ALG_ARGON2ID13),
              0);
    // 76 is the header plus the tag, so the buffer matches the text. The decryption below takes
    // ciphertext and tag together, which is why it is given size - 60.
    std::vector<unsigned char> text(file.size() - 76);
    unsigned long long size = 0;
    ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(text.data(), &size, nullptr, b + 60,
                                                         file.size() - 60, b, 60, b + 36, derived),
              0);
    EXPECT_EQ(std::string(text.begin(), text.begin() + long(size)), kText);
}

TEST(StrongEnvelope, EverySealDrawsANonceAndEveryKeyASalt) {
    const auto key = StrongKey::Draw("pass", kCheap);
    const std::string first = Seal(kText, *key), second = Seal(kText, *key);
    // The first 36 bytes hold the version, the settings and the salt, which belong to the key and
    // so repeat. The 24-byte nonce after them is new per seal and changes the ciphertext of an
    // identical text.
    EXPECT_EQ(first.substr(0, 36), second.substr(0, 36));
    EXPECT_NE(first.substr(36, 24), second.substr(36, 24));
    EXPECT_NE(first.substr(60), second.substr(60));
    EXPECT_EQ(Open(first, "pass"), kText);
    EXPECT_EQ(Open(second, "pass"), kText);
    EXPECT_EQ(Open(Seal("", *key), "pass"), "") << "an empty text is sealed too";
    const auto other = StrongKey::Draw("pass", kCheap);
    EXPECT_NE(Bytes(other->Salt(), 16), Bytes(key->Salt(), 16));
    EXPECT_NE(Bytes(other->Bytes(), 32), Bytes(key->Bytes(), 32));
}

TEST(StrongEnvelope, AKnownKeyIsUsedOnlyWhereItFits) {
    const auto key = StrongKey::Draw("pass", kCheap);
    const std::string file = Seal(kText, *key);
    TMemoryStream in, plain;
    in.WriteText(file);
    in.SetPosition(0);
    // The wrong pass phrase shows that it was not consulted: the key fits the header's salt and
    // settings, so the same pointer comes back.
    EXPECT_EQ(ReadStrongEnvelope(in, plain, "not asked", key), key) << "no derivation";
    const auto another = StrongKey::Draw("pass", kCheap);
    in.SetPosition(0);
    const auto used = ReadStrongEnvelope(in, plain, "pass", another);
    // The other key has the same phrase but its own salt, so it does not fit. A new key is derived
    // from the header and returned for the caller to keep.
    EXPECT_NE(used, another);
    EXPECT_TRUE(used->Fits(
        ParseStrongHeader(reinterpret_cast<const std::uint8_t*>(file.data()), file.size())));
}

TEST(StrongEnvelope, EveryByteChangedAnywhereIsRefused) {
    const auto key = StrongKey::Draw("pass", kCheap);
    const std::string file = Seal(kText, *key);
    for (std::size_t i = 0; i < file.size(); ++i) {
        std::string changed = file;
        // Flipping byte 12 turns 8192 KiB into 8447 and byte 13 into 57088, both accepted, so a
        // key is derived and the tag then fails. Byte 14 would ask for over 16 million KiB and is
        // refused at once. A changed salt also forces a derivation, since the known key no longer
        // fits.
        changed[i] = char(changed[i] ^ 0xFF);
        // Changed settings may still be accepted, and then cost a derivation: they stay cheap.
        EXPECT_THROW(Open(changed, "pass", key), EEnvelopeError) << "byte " << i;
    }
    // 76 bytes is the smallest complete file, with an empty text. These sizes end before or inside
    // the header, right after it, and one byte short of a full tag; they are reported like a wrong
    // pass phrase.
    for (const std::size_t size : {0U, 6U, 59U, 60U, 75U}) {
        EXPECT_THROW(Open(file.substr(0, size), "pass", key), EWrongPassPhrase) << size;
    }
    // The layout has no length field, so an extra byte shifts where the tag is taken from and the
    // check fails.
    EXPECT_THROW(Open(file + "x", "pass", key), EWrongPassPhrase);
}

TEST(StrongEnvelope, HeadersOutsideTheLimitsAreRefusedBeforeAnyDerivation) {
    const auto key = StrongKey::Draw("pass", kCheap);
    const std::string file = Seal(kText, *key);
    const auto with = [&](std::size_t at, std::uint32_t value) {
        std::string changed = file;
        for (int i = 0; i < 4; ++i) {
            // Writes the value lowest byte first at a header offset: 8 for passes, 12 for memory,
            // 16 for lanes.
            changed[at + std::size_t(i)] = char(value >> (8 * i));
        }
        return changed;
    };
    const std::string limits = "The file asks for key settings outside what Corvane accepts "
                               "(Argon2id passes 1 to 64, memory 8192 to 4194304 KiB, one lane): "
                               "it is damaged or was not made by Corvane.";
    // 4 TiB, and the rest: a derivation would have been the wrong pass phrase, or no memory.
    const std::pair<std::string, const char*> cases[] = {
        {with(12, 0xFFFFFFFF), "m = 4 TiB"},
        {with(12, 4194305), "m just above"},
        {with(12, 8191), "m just below"},
        {with(8, 0), "t = 0"},
        {with(8, 65), "t = 65"},
        {with(16, 0), "p = 0"},
        {with(16, 2), "p = 2"},
    };
    for (const auto& [changed, what] : cases) {
        try {
            // No known key is passed, so a header that slipped through would lead to a derivation
            // and end as EWrongPassPhrase. That type is caught first to tell this case from the
            // expected refusal.
            Open(changed, "pass");
            ADD_FAILURE() << what;
        } catch (const EWrongPassPhrase&) {
            ADD_FAILURE() << what << ": derived";
        } catch (const EEnvelopeError& error) {
            EXPECT_EQ(error.Message(), limits) << what;
        }
    }
    std::string newer = file;
    newer[6] = 3;
    try {
        Open(newer, "pass");
        ADD_FAILURE() << "a newer major";
    } catch (const EEnvelopeError& error) {
        EXPECT_EQ(error.Message(), "The file was made by a newer version of Corvane (format "
                                   "3.0), which this one cannot read.");
    }
    // This checks the numbers without deriving, so the upper limit of 4 GiB costs no memory here.
    EXPECT_TRUE(KdfSettingsAccepted(KdfSettings{64, 4194304, 1}));
    EXPECT_TRUE(KdfSettingsAccepted(KdfSettings{}));
    EXPECT_EQ(KdfSettings{}, (KdfSettings{3, 262144, 1})) << "the defaults";
}

TEST(StrongEnvelope, AnyMinorVersionIsRead) {
    const auto key = StrongKey::Draw("pass", kCheap);
    std::string file = Seal(kText, *key);
    // The minor is part of the associated data: a file of minor 7 is sealed as one.
    TMemoryStream plain;
    plain.WriteText(kText);
    StrongHeader header =
        ParseStrongHeader(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    // Changing byte 7 in the finished file would break the tag. The header is therefore changed
    // first, formatted, and used as associated data for a fresh encryption; salt and nonce stay,
    // so the existing key still fits.
    header.minor = 7;
    std::uint8_t head[60];
    FormatStrongHeader(header, head);
    auto* text = reinterpret_cast<unsigned char*>(plain.Memory());
    unsigned char tag[16];
    crypto_aead_xchacha20poly1305_ietf_encrypt_detached(text, tag, nullptr, text,
                                                        std::strlen(kText), head, 60, nullptr,
                                                        header.nonce, key->Bytes());
    file = Bytes(head, 60) + std::string(plain.Memory(), std::strlen(kText)) + Bytes(tag, 16);
    EXPECT_EQ(Open(file, "pass"), kText);
}

} // namespace

// The streamed reading of a sealed file: the text it wrote, or the envelope's error.
std::string Stream(const std::string& file, const std::string& passPhrase,
                   std::shared_ptr<const StrongKey> known, std::string* written = nullptr) {
    TMemoryStream in;
    in.WriteText(file);
    in.SetPosition(0);
    TMemoryStream out;
    try {
        DecipherStrongEnvelope(in, out, passPhrase, std::move(known));
    } catch (...) {
        // Hands over what had reached the output before the failure, then rethrows so that the
        // caller still sees the original exception type.
        if (written != nullptr) {
            *written =
                std::string(out.Memory() == nullptr ? "" : out.Memory(), std::size_t(out.Size()));
        }
        throw;
    }
    return std::string(out.Memory() == nullptr ? "" : out.Memory(), std::size_t(out.Size()));
}

TEST(StrongEnvelopeInPieces, GivesWhatLibsodiumsDecryptionGivesAtEveryLength) {
    const auto key = StrongKey::Draw("pass", kCheap);
    // Around ChaCha20's blocks, Poly1305's 16 bytes and the 64 KiB pieces.
    for (std::size_t length :
         {std::size_t(0), std::size_t(1), std::size_t(15), std::size_t(16), std::size_t(63),
          std::size_t(64), std::size_t(65), std::size_t(65535), std::size_t(65536),
          std::size_t(65537), std::size_t(3 * 65536 + 100)}) {
        std::string text(length, '\0');
        for (std::size_t i = 0; i < length; ++i) {
            // i * 131 alone repeats every 256 bytes, which would make the 64 KiB pieces identical.
            // The i / 7 term makes them differ, so pieces swapped or repeated by mistake would
            // show.
            text[i] = char(i * 131 + i / 7);
        }
        const std::string file = Seal(text, *key);
        const auto* b = reinterpret_cast<const unsigned char*>(file.data());
        // One byte more than needed, so that data() points at real storage for the empty text as
        // well.
        std::vector<unsigned char> plain(length + 1);
        unsigned long long size = 0;
        ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &size, nullptr, b + 60,
                                                             file.size() - 60, b, 60, b + 36,
                                                             key->Bytes()),
                  0);
        EXPECT_EQ(Stream(file, "pass", key),
                  std::string(reinterpret_cast<const char*>(plain.data()), std::size_t(size)))
            << length;
        EXPECT_EQ(Stream(file, "pass", nullptr), text) << "the key derived from the header";
    }
}

TEST(StrongEnvelopeInPieces, AnyChangedByteWritesNothing) {
    const auto key = StrongKey::Draw("pass", kCheap);
    std::string text(2 * 65536 + 300, 'x');
    const std::string file = Seal(text, *key);
    // The header (as associated data), the first and the last piece, the tag.
    for (std::size_t i : {std::size_t(7), std::size_t(40), std::size_t(60), std::size_t(60 + 65536),
                          file.size() - 17, file.size() - 1}) {
        std::string changed = file;
        // Flipping the lowest bit of byte 7 turns minor 0 into 1, which the reader accepts as a
        // version, so the tag has to catch it. Byte 40 lies in the nonce, size - 17 is the last
        // ciphertext byte and size - 1 the end of the tag.
        changed[i] = char(changed[i] ^ 0x01);
        std::string written = "unset";
        EXPECT_THROW(Stream(changed, "pass", key, &written), EEnvelopeError) << "byte " << i;
        // The text fills more than two pieces, so an empty output even for damage near the end
        // means the whole file was verified before the first piece was written. The start value
        // "unset" shows that Stream really stored a result.
        EXPECT_EQ(written, "") << "byte " << i;
    }
    std::string written = "unset";
    EXPECT_THROW(Stream(file, "wrong", nullptr, &written), EWrongPassPhrase);
    EXPECT_EQ(written, "");
    EXPECT_THROW(Stream(file.substr(0, 75), "pass", key), EWrongPassPhrase);
}

// A file whose bytes change after they were first read, as one replaced under the reader.
class ChangingStream : public TMemoryStream {
public:
    ChangingStream(const std::string& bytes, std::int64_t at) : at_(at) { WriteText(bytes); }
    std::int64_t Read(void* buffer, std::int64_t count) override {
        const std::int64_t from = Position();
        const std::int64_t got = TMemoryStream::Read(buffer, count);
        // The first read that covers the chosen byte returns it intact and is counted below; later
        // reads covering it get one bit flipped. The test uses got, not count, so a short read
        // that stops before the byte does not count. The flip is made in the caller's buffer, and
        // the stored bytes stay as they were.
        if (reads_past_ > 0 && from <= at_ && at_ < from + got) {
            static_cast<char*>(buffer)[at_ - from] ^= 0x01;
        }
        if (from <= at_ && at_ < from + got) {
            ++reads_past_;
        }
        return got;
    }

private:
    std::int64_t at_;
    int reads_past_ = 0;
};

TEST(StrongEnvelopeInPieces, AFileChangedBetweenTheReadingsStopsBeforeTheChange) {
    const auto key = StrongKey::Draw("pass", kCheap);
    std::string text(3 * 65536, 'y');
    const std::string file = Seal(text, *key);
    // 60 + 131072 + 5 is the sixth byte of the third piece.
    ChangingStream in(file, 60 + 2 * 65536 + 5); // in the third piece
    in.SetPosition(0);
    TMemoryStream out;
    EXPECT_THROW(DecipherStrongEnvelope(in, out, "pass", key), EWrongPassPhrase);
    // The first reading meets intact bytes, so the tag matches and writing begins. The second
    // reading meets the change in the third piece and throws, with the first two pieces, 131072
    // bytes, already written. A caller must therefore discard the output when an exception
    // arrives.
    EXPECT_EQ(std::string(out.Memory(), std::size_t(out.Size())), text.substr(0, 2 * 65536))
        << "only what the tag covered, up to the changed piece";
}
