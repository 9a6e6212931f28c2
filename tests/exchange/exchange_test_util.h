#pragma once

// Helpers of the exchange tests: data trees written and read in a few lines.

#include "xml/dom.h"

#include <string>
#include <vector>

// The pages of a data tree, one "[name|info]" line each, then one line per record:
// "  description|user|password|URL|serial|memo|last update|expiry date|on or off" as the
// system reads them ("----" for an empty text), today's date as "today".
std::string Dump(const TXMLDocument* tree);

// Appends an item with the texts of fields 2 to 9 in field order, and the expiry check.
void AddRecord(TDOMElement* page, const std::vector<std::string>& fields, bool checkOn);

// What `xmllint --noout` says of the text on its standard input: empty when it is
// well-formed XML.
std::string XmllintErrors(const std::string& text);
