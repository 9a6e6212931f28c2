#pragma once

#include "xml/dom.h"
#include "xml/reader.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

// A compact picture of a subtree for comparisons: elements as name[attributes]{children},
// texts in single quotes, "&name;" for entity references, CDATA and comments in their XML form.
std::string Dump(const TDOMNode* node);

// The writer's output for a document.
std::string WriteText(TXMLDocument* doc);

// The reader's document for a text; raises what the reader raises.
std::unique_ptr<TXMLDocument> ParseText(std::string_view text);

// The message of the EXMLReadError that the text raises, or "no error".
std::string ReadError(std::string_view text);

inline void PrintTo(XMLErrorKind kind, std::ostream* os) {
    *os << "kind " << static_cast<int>(kind);
}

// Checks that the text fails to read with an EXMLReadError at the line and position, of the
// kind that belongs to the description, and with the message "In <Stream> (line L pos P): "
// followed by the description.
void ExpectReadFailure(std::string_view text, std::int64_t line, std::int64_t position,
                       std::string_view description);
