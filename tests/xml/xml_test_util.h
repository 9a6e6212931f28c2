#pragma once

#include "xml/dom.h"

#include <memory>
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
