#pragma once

#include "xml/dom.h"

#include <functional>
#include <ostream>

// Writes the pages of a data file's tree as `list` shows them: each page's name, description
// and program, then its records as a table (passwords masked unless showPasswords). With
// `keep`, only the records it keeps are written, and only the pages that have any. Returns
// how many records were written.
long WritePages(std::ostream& out, const TDOMElement* root, bool showPasswords,
                const std::function<bool(const TDOMNode* item)>& keep = {});
