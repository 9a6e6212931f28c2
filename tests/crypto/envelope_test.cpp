/*
 * Tests the encrypted container for data files and the XML documents stored in it. A sealed file
 * is 8 bytes of salt, 8 bytes of initial vector and ciphertext as long as the plaintext; the key
 * is the SHA-256 of the salt followed by the pass phrase. Seal and Open drive the container alone,
 * SaveDocument and LoadDocument the document layer on top. Streams are handed over by unique_ptr
 * and report their own destruction, so the tests can see that they are released on success and on
 * failure. One cipher object is shared by all operations and must hold no key once an operation
 * ends.
 */
#include "base/exception.h"
#include "base/stream.h"
#include "crypto/envelope.h"
#include "openssl_peer.h"
#include "xml/reader.h"
#include "xml/writer.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A file stand-in that hands its bytes to the test when the envelope releases it.
class SinkStream : public TMemoryStream {
public:
    // Both pointers must outlive the stream, because the destructor writes through them. A null
    // sink is allowed for tests that need just the release flag.
    SinkStream(std::string* sink, bool* released) : sink_(sink), released_(released) {}
    ~SinkStream() override {
        if (sink_ != nullptr) {
            // An empty stream may have no buffer, so the null pointer is replaced by "" before the
            // bytes are copied; Size() is then 0.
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
    // Sets the flag when the envelope lets go of the stream, which has to happen even while the
    // write error is being passed on.
    ~FullDisk() override { *released_ = true; }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }

private:
    bool* released_;
};

// Returns the complete file for a text. `file` is filled by the stream's destructor, so it holds
// the bytes only once EncryptEnvelope has released the stream it took over.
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

// The reverse of Seal. The container carries no check value, so a wrong pass phrase raises no
// error here but returns other bytes of the same length; callers have to compare the text.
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
    // The sizes cover no data, a tail without a block, a block without a tail, and both together.
    // 8192 is a whole number of blocks and 10001 leaves a tail of one byte.
    for (const std::size_t size : {0U, 1U, 7U, 8U, 21U, 100U, 8192U, 10001U}) {
        const Bytes data = RandomBytes(size, std::uint32_t(size));
        const std::string text(data.begin(), data.end());
        const std::string passPhrase = "correct horse";
        const std::string file = Seal(text, passPhrase);
        ASSERT_EQ(file.size(), 16 + size);

        // The expected key is built outside the envelope code: salt first, then the bytes of the
        // pass phrase, with no separator or terminator.
        const std::string keyInput = file.substr(0, 8) + passPhrase;
        const Bytes key = peer::Sha256(Bytes(keyInput.begin(), keyInput.end()));
        const Bytes iv(file.begin() + 8, file.begin() + 16);
        const Bytes cipherText(file.begin() + 16, file.end());
        // The part that is plain CBC. For 21 bytes it is 16, which OpenSSL can decrypt directly;
        // the five remaining bytes follow the tail rule checked below.
        const std::size_t full = size / 8 * 8;
        const auto fullAt = static_cast<std::ptrdiff_t>(full);
        const Bytes head = peer::BlowfishCbc(
            false, key, iv, Bytes(cipherText.begin(), cipherText.begin() + fullAt));
        ASSERT_EQ(Bytes(data.begin(), data.begin() + fullAt), head) << size;
        // The tail: the last chaining value enciphered once more, as a key stream.
        const Bytes last =
            full == 0 ? iv : Bytes(cipherText.begin() + fullAt - 8, cipherText.begin() + fullAt);
        // Without a full block the vector itself is enciphered; otherwise it is the last cipher
        // block. Encryption is right even though the file is being read, as the tail is a plain
        // XOR with this key stream.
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
    // Salt and vector are compared one by one, so a fresh salt cannot hide a repeated vector. A
    // new salt also changes the key, and the ciphertext differs although text and pass phrase are
    // equal.
    EXPECT_NE(first.substr(0, 8), second.substr(0, 8));
    EXPECT_NE(first.substr(8, 8), second.substr(8, 8));
    EXPECT_NE(first.substr(16), second.substr(16));
    EXPECT_EQ(Open(first, "pass"), text);
    EXPECT_EQ(Open(second, "pass"), text);
}

TEST(Envelope, PassPhrasesAreExactBytes) {
    const std::string text = "<?xml version=\"1.0\"?><CorvaneData/>";
    const std::string file = Seal(text, "Pass Phrase");
    // Letter case, a trailing space and an empty phrase each change the hashed bytes and so the
    // key. Nothing is trimmed or folded.
    EXPECT_NE(Open(file, "pass phrase"), text);
    EXPECT_NE(Open(file, "Pass Phrase "), text);
    EXPECT_NE(Open(file, ""), text);
    EXPECT_EQ(Open(file, "Pass Phrase"), text);
    // The empty phrase is a legal one: the key then comes from the salt alone, and the file still
    // opens with "" and with no other phrase tried here.
    const std::string empty = Seal(text, "");
    EXPECT_EQ(Open(empty, ""), text);
    EXPECT_NE(Open(empty, "x"), text);
}

TEST(Envelope, FilesShorterThanTheHeaderAreAReadErrorAndAreReleased) {
    // All are below the 16 header bytes: no data, the salt without a vector, and one byte short of
    // complete.
    for (const std::size_t size : {0U, 8U, 15U}) {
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
    // Sixteen bytes are a complete header with no text behind it, which is a valid envelope of an
    // empty text at this level.
    EXPECT_EQ(Open(std::string(16, 'x'), "pass"), "");
}

TEST(Envelope, AWriteFailurePassesOnAndLeavesNoKey) {
    TMemoryStream plain;
    plain.WriteText("<?xml version=\"1.0\"?>");
    bool released = false;
    try {
        // The target accepts no bytes, so the operation fails on a write. The exception must reach
        // the caller unchanged, and on the way both the stream and the key must be cleaned up.
        EncryptEnvelope(plain, std::make_unique<FullDisk>(&released), "pass", EnvelopeCipher());
        ADD_FAILURE() << "no exception";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    EXPECT_TRUE(released);
    EXPECT_FALSE(EnvelopeCipher().Initialized());
}

// A data file of `items` records with varied field lengths.
std::unique_ptr<TXMLDocument> MakeDocument(int items) {
    auto doc = std::make_unique<TXMLDocument>();
    TDOMElement* root = doc->CreateElement("CorvaneData");
    doc->AppendChild(root);
    TDOMElement* page = doc->CreateElement("page");
    page->SetAttribute("name", "Web");
    root->AppendChild(page);
    for (int i = 0; i < items; ++i) {
        TDOMElement* item = doc->CreateElement("item");
        item->SetAttribute("fld2", "Account " + std::to_string(i));
        // The number of letters runs from 0 to 16 and the letter changes with i: item 20 gets
        // "uuu<&>". The varied lengths keep the text from lining up with the block size, and the
        // three marks have to be escaped in XML and restored on loading.
        item->SetAttribute("fld4", std::string(std::size_t(i % 17), char('a' + i % 26)) + "<&>");
        page->AppendChild(item);
    }
    return doc;
}

// The written XML text stands for the document in comparisons: two documents count as equal when
// they serialise to the same bytes.
std::string TextOf(TXMLDocument* doc) {
    TMemoryStream stream;
    WriteXMLStream(doc, stream);
    return std::string(stream.Memory(), std::size_t(stream.Size()));
}

std::string SaveDocument(TXMLDocument* doc, const std::string& passPhrase) {
    std::string file;
    bool released = false;
    WriteEncryptedDocument(std::make_unique<SinkStream>(&file, &released), passPhrase, doc);
    EXPECT_TRUE(released);
    EXPECT_FALSE(EnvelopeCipher().Initialized());
    return file;
}

// Loads `file` and checks that the stream was released whatever the outcome.
std::unique_ptr<TXMLDocument> LoadDocument(const std::string& file, const std::string& passPhrase) {
    bool released = false;
    auto stream = std::make_unique<SinkStream>(nullptr, &released);
    stream->WriteText(file);
    stream->SetPosition(0);
    std::unique_ptr<TXMLDocument> doc;
    try {
        doc = ReadEncryptedDocument(std::move(stream), passPhrase);
    } catch (...) {
        EXPECT_TRUE(released);
        EXPECT_FALSE(EnvelopeCipher().Initialized());
        // Rethrows the original exception, so the tests can still catch its exact type after the
        // release checks have run.
        throw;
    }
    EXPECT_TRUE(released);
    EXPECT_FALSE(EnvelopeCipher().Initialized());
    return doc;
}

TEST(EncryptedDocument, RoundTripsAtEverySizeAsSixteenPlusTheTextLength) {
    // The item counts go from a bare page to a text of many times 8192 bytes, so that short tails
    // as well as several chunks occur.
    for (int items : {0, 1, 2, 5, 20, 60, 2000}) {
        const auto doc = MakeDocument(items);
        const std::string text = TextOf(doc.get());
        const std::string file = SaveDocument(doc.get(), "pass");
        ASSERT_EQ(file.size(), 16 + text.size()) << items;
        const auto back = LoadDocument(file, "pass");
        ASSERT_NE(back, nullptr) << items;
        EXPECT_EQ(TextOf(back.get()), text) << items;
    }
}

TEST(EncryptedDocument, ThroughARealFile) {
    // The process id keeps test runs that share the temporary directory from using the same file.
    const std::string name =
        ::testing::TempDir() + "corvane_envelope_" + std::to_string(::getpid()) + ".crp";
    const auto doc = MakeDocument(30);
    // The stream is a temporary owned by the call, so the file is closed before the next statement
    // opens it for reading.
    WriteEncryptedDocument(std::make_unique<TFileStream>(name, FileMode::Create), "Öffne mich",
                           doc.get());
    const auto back = ReadEncryptedDocument(std::make_unique<TFileStream>(name, FileMode::OpenRead),
                                            "Öffne mich");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(TextOf(back.get()), TextOf(doc.get()));
    // The two phrases differ just in the case of a letter outside ASCII, which is a different byte
    // sequence and therefore a different key.
    EXPECT_EQ(ReadEncryptedDocument(std::make_unique<TFileStream>(name, FileMode::OpenRead),
                                    "öffne mich"),
              nullptr);
    ::unlink(name.c_str());
}

TEST(EncryptedDocument, WrongEmptyAndCaseChangedPassPhrases) {
    const auto doc = MakeDocument(3);
    const std::string file = SaveDocument(doc.get(), "Secret");
    // A wrong phrase is reported as null, not as an exception, and that goes in both directions: a
    // file sealed with a phrase does not open with "", nor one sealed with "" with a phrase.
    EXPECT_EQ(LoadDocument(file, "secret"), nullptr);
    EXPECT_EQ(LoadDocument(file, ""), nullptr);
    EXPECT_NE(LoadDocument(file, "Secret"), nullptr);
    const std::string open = SaveDocument(doc.get(), "");
    EXPECT_NE(LoadDocument(open, ""), nullptr);
    EXPECT_EQ(LoadDocument(open, "Secret"), nullptr);
}

TEST(EncryptedDocument, SavingTwiceGivesTwoFilesThatBothLoad) {
    const auto doc = MakeDocument(4);
    const std::string first = SaveDocument(doc.get(), "pass");
    const std::string second = SaveDocument(doc.get(), "pass");
    EXPECT_NE(first, second);
    // The files differ in salt and vector, so the documents are compared by their text after
    // loading.
    EXPECT_EQ(TextOf(LoadDocument(first, "pass").get()),
              TextOf(LoadDocument(second, "pass").get()));
}

TEST(EncryptedDocument, TheEncodingNameIsNotRestored) {
    const auto doc = MakeDocument(1);
    doc->SetEncoding("Shift-JIS");
    // Makes sure the name did get into the written text. The empty name further down then comes
    // from loading and not from a save that left it out.
    ASSERT_NE(TextOf(doc.get()).find("Shift-JIS"), std::string::npos);
    const auto back = LoadDocument(SaveDocument(doc.get(), "pass"), "pass");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Encoding(), "");
}

TEST(EncryptedDocument, ShortFilesAreReadErrors) {
    // 0 and 15 bytes break off inside the header. 16 and 20 bytes have a full header but leave 0
    // or 4 bytes of text, too few for the document layer, although the envelope alone accepts
    // them.
    for (const std::size_t size : {0U, 15U, 16U, 20U}) {
        try {
            LoadDocument(std::string(size, '\x5a'), "pass");
            ADD_FAILURE() << "no exception for " << size << " bytes";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "Stream read error");
        }
    }
}

TEST(EncryptedDocument, PlainAndForeignFilesAreNotDocuments) {
    const auto doc = MakeDocument(10);
    // The first 16 characters of the XML text are taken for salt and vector and the rest is
    // decrypted into noise, so a file that was not encrypted is turned down like one with a wrong
    // phrase.
    EXPECT_EQ(LoadDocument(TextOf(doc.get()), "pass"), nullptr) << "a plain data file";
    // 21 bytes leave five after the header. That is enough to be judged, so the result is null
    // where 20 bytes give a read error.
    const Bytes noise = RandomBytes(21, 8);
    EXPECT_EQ(LoadDocument(std::string(noise.begin(), noise.end()), "pass"), nullptr);
}

TEST(EncryptedDocument, TextThatOnlyStartsLikeXmlIsTheReadersError) {
    TMemoryStream plain;
    // The page element is not closed. The pass phrase is right and the text begins with an XML
    // declaration, so it is passed to the reader, whose own error must come through instead of a
    // null result.
    plain.WriteText("<?xml version=\"1.0\"?>\n<CorvaneData><page></CorvaneData>\n");
    std::string file;
    bool released = false;
    EncryptEnvelope(plain, std::make_unique<SinkStream>(&file, &released), "pass",
                    EnvelopeCipher());
    EXPECT_THROW(LoadDocument(file, "pass"), EXMLReadError);
}

TEST(Envelope, OneCipherForTheWholeRun) {
    CreateEnvelopeCipher();
    // Compares addresses: both calls must return a reference to the same object, since the checks
    // for a leftover key elsewhere would prove nothing on a fresh cipher.
    EXPECT_EQ(&EnvelopeCipher(), &EnvelopeCipher());
    EXPECT_FALSE(EnvelopeCipher().Initialized());
}

} // namespace
