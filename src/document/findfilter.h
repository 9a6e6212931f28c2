#pragma once

// Find's narrowing of a page, on the container's filter: a record shows when the page's
// expiry filter lets it and it holds the text in a searched field (kSearchedFields).

#include "base/casefold.h"
#include "document/record.h"

class ContainerClass;

// Whether the record holds the text in its description, user, URL, serial number or memo.
bool RecordMatches(const ContainerRecord& record, const FoldedFinder& find);

// What the combined predicate reads, and counts into.
struct FindFilterState {
    BYTE expiryFilter = 0;
    const FoldedFinder* find = nullptr;
    ULONG shown = 0;
};
// The CM_FILTER predicate; storage is a FindFilterState.
BOOL FindFilter(PRECORDCORE record, PVOID state);

// Whether any record of the page would show under the find and the page's expiry filter.
bool AnyRecordShows(const ContainerClass& page, const FoldedFinder& find);
// Narrows the page to the find (null: none) with its expiry filter, each record looked at
// once; CM_FILTER (and the views' relayout) runs only when a record is to show or hide other
// than it does. Returns how many records show.
ULONG NarrowPage(ContainerClass& page, const FoldedFinder* find);
