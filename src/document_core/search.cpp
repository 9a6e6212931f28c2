#include "document_core/search.h"

bool ItemMatches(const TDOMNode* item, const FoldedFinder& find) {
    // Views into the tree: no copy of a record's texts is made.
    ItemFieldViews fields;
    ReadItemFields(item, {}, fields);
    for (const std::int32_t field : kSearchedFields) {
        if (find.FoundIn(fields.field[field])) {
            return true;
        }
    }
    return false;
}
