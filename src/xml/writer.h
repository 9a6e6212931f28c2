#pragma once

#include "base/stream.h"
#include "xml/dom.h"

#include <bitset>
#include <string>
#include <string_view>

// A set of byte values, indexed by the byte as unsigned char.
using TCharSet = std::bitset<256>;
// The replacement text of one special character.
using TEscapeProc = std::string_view (*)(char c);

// Escapes text: the bytes between special characters stay as they are, each special character
// becomes what the escape procedure gives for it.
class TConvTextClass {
public:
    virtual ~TConvTextClass() = default;
    virtual std::string ConvertText(std::string_view text, const TCharSet& specials,
                                    TEscapeProc escape) const;
};

// The writer's one text-conversion object, made at start-up and kept for the whole run.
TConvTextClass& XMLTextConverter();

// Writes the document as XML text from the stream's current position: the declaration, then
// every child of the document, two spaces of indentation per level, "\n" line ends, mixed
// content on one line. The document is not changed; stream errors propagate. Not re-entrant.
void WriteXMLStream(TXMLDocument* doc, TStream& stream);
