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

struct ProgramRun {
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};
// Runs the program (found on the search path when its name has no "/") in `dir` with
// `input` as its standard input, without a terminal, and waits for it.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& input,
                      const std::string& dir);
// The program's full name on the search path, or empty.
std::string FindProgram(const std::string& name);
