/*
 * Folds the search text once, then lets WritePages print just the records that match it in
 * ItemMatches.
 */
#include "base/casefold.h"
#include "document_core/search.h"
#include "pages.h"
#include "records.h"

long FindRecords(std::ostream& out, const TDOMElement* root, const std::string& text,
                 bool showPasswords) {
    const FoldedFinder find(text);
    return WritePages(out, root, showPasswords,
                      [&](const TDOMNode* item) { return ItemMatches(item, find); });
}
