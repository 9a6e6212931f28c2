#include "document_core/search.h"

#include "base/wipe.h"

bool ItemMatches(const TDOMNode* item, const FoldedFinder& find) {
    for (const std::int32_t field : kSearchedFields) {
        std::string text = ReadItemField(item, field);
        const bool found = find.FoundIn(text);
        SecureWipe(text);
        if (found) {
            return true;
        }
    }
    return false;
}
