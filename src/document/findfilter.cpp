#include "document/findfilter.h"

#include "document/container.h"
#include "document/search.h"

bool RecordMatches(const ContainerRecord& record, const FoldedFinder& find) {
    for (const std::int32_t field : kSearchedFields) {
        if (find.FoundIn(record.Field(field))) {
            return true;
        }
    }
    return false;
}

BOOL FindFilter(PRECORDCORE record, PVOID state) {
    auto* s = static_cast<FindFilterState*>(state);
    if (ExpiryFilter(record, &s->expiryFilter) == FALSE ||
        (s->find != nullptr && !RecordMatches(*AsRecord(record), *s->find))) {
        return FALSE;
    }
    ++s->shown;
    return TRUE;
}

bool AnyRecordShows(const ContainerClass& page, const FoldedFinder& find) {
    FindFilterState state;
    state.expiryFilter = page.ExpiryFilterOn() ? 1 : 0;
    state.find = &find;
    for (ContainerRecord* r : page.Records()) {
        if (FindFilter(&r->core, &state) != FALSE) {
            return true;
        }
    }
    return false;
}
