/*
 * Decides which records of a page show with one predicate, which asks the expiry filter first and
 * the find text second. A plain yes-or-no question stops at the first record that passes, while
 * narrowing judges the whole page and keeps the verdicts. The container's own filter pass then
 * reads those verdicts back instead of searching the text again.
 */
#include "document/findfilter.h"

#include "document/container.h"
#include "document_core/search.h"

#include <vector>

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
    // Grows with each passing call, so a state must meet a record only once for the count to be
    // right.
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

namespace {

// What CM_FILTER is told: the verdicts taken before, in the order of the records walked then
// (which is the container's item order, the order CM_FILTER visits them in too).
struct Verdicts {
    const std::vector<ContainerRecord*>* records;
    const std::vector<unsigned char>* shows;
    std::size_t next = 0;
    FindFilterState* fallback; // for a record out of that order
};

BOOL ByVerdict(PRECORDCORE record, PVOID storage) {
    auto* v = static_cast<Verdicts*>(storage);
    const std::size_t at = v->next++;
    if (at < v->records->size() && &(*v->records)[at]->core == record) {
        return (*v->shows)[at] != 0 ? TRUE : FALSE;
    }
    return FindFilter(record, v->fallback);
}

} // namespace

ULONG NarrowPage(ContainerClass& page, const FoldedFinder* find) {
    FindFilterState state;
    state.expiryFilter = page.ExpiryFilterOn() ? 1 : 0;
    state.find = find;
    const std::vector<ContainerRecord*> records = page.Records();
    std::vector<unsigned char> shows(records.size());
    bool changes = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        shows[i] = FindFilter(&records[i]->core, &state) != FALSE ? 1 : 0;
        // A record that passes but carries CRA_FILTERED gives true != false, a change; one that
        // passes and is not filtered gives true != true, none.
        changes |= (shows[i] != 0) != ((records[i]->core.flRecordAttr & CRA_FILTERED) == 0);
    }
    if (changes) {
        // A copy, so that records judged again during the message do not add to the count returned
        // below.
        FindFilterState fallback = state;
        Verdicts verdicts{&records, &shows, 0, &fallback};
        // WinSendMsg returns only after the message is handled, so the pointers to locals stay
        // good throughout.
        WinSendMsg(page.ContainerWindow(), CM_FILTER, MPFROMP(reinterpret_cast<PVOID>(ByVerdict)),
                   MPFROMP(&verdicts));
    }
    return state.shown;
}
