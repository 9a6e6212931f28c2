#pragma once

#include "crypto/blowfish.h"
#include "xml/dom.h"

#include <memory>
#include <string>

class TStream;

// An encrypted data file: an 8-byte random salt, an 8-byte random initial vector, then the
// document's XML text enciphered with Blowfish-CBC under SHA-256(salt, pass phrase), exactly as
// long as the text. There is no check value: a wrong pass phrase shows in the text not
// starting with "<?xml".

// The one cipher every encrypted save and load uses; it holds a key only during one of them.
// The first call creates it (the module's start-up calls CreateEnvelopeCipher).
TDCP_blowfish& EnvelopeCipher();
void CreateEnvelopeCipher();

// Writes the salt, the initial vector and the ciphertext of the plain stream's whole contents
// (read from position 0) to `file`, which is released before returning, also when an error
// (EWriteError, say) passes on.
void EncryptEnvelope(TStream& plain, std::unique_ptr<TStream> file, const std::string& passPhrase,
                     TDCP_blockcipher& cipher);

// Reads the salt and the initial vector from `file` and deciphers the rest into `plain`. A file
// shorter than 16 bytes raises EReadError. `file` is released before returning.
void DecryptEnvelope(std::unique_ptr<TStream> file, TStream& plain, const std::string& passPhrase,
                     TDCP_blockcipher& cipher);

// Writes `document` as an encrypted data file to the new, empty `file`, and releases it.
void WriteEncryptedDocument(std::unique_ptr<TStream> file, const std::string& passPhrase,
                            TXMLDocument* document);

// Null when the pass phrase is wrong or the file is not an encrypted data file. A file of
// fewer than 21 bytes raises EReadError; a text that starts like XML but is not passes the
// reader's EXMLReadError on. `file` is released before returning, on every outcome.
std::unique_ptr<TXMLDocument> ReadEncryptedDocument(std::unique_ptr<TStream> file,
                                                    const std::string& passPhrase);
