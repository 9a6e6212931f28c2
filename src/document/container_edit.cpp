// The record container's operations for undo and redo.

#include "document/container.h"

ContainerRecord* ContainerClass::InsertImage(const RecordImage& image, ContainerRecord* after) {
    ContainerRecord* r = AllocRecords(1);
    if (r == nullptr) {
        return nullptr;
    }
    populated_ = true;
    ApplyImage(*r, image);
    RECORDINSERT insert{};
    insert.cb = sizeof insert;
    insert.pRecordOrder =
        after != nullptr ? &after->core : reinterpret_cast<PRECORDCORE>(CMA_FIRST);
    insert.fInvalidateRecord = TRUE;
    insert.zOrder = CMA_TOP;
    insert.cRecordsInsert = 1;
    if (LONGFROMMR(WinSendMsg(container_, CM_INSERTRECORD, MPFROMP(&r->core), MPFROMP(&insert))) ==
        0) {
        ReleaseRecordTexts(r);
        PRECORDCORE one = &r->core;
        WinSendMsg(container_, CM_FREERECORD, MPFROMP(&one), MPFROMSHORT(1));
        return nullptr;
    }
    return r;
}

bool ContainerClass::RemoveRecord(ContainerRecord* record) {
    PRECORDCORE one = &record->core;
    if (LONGFROMMR(WinSendMsg(container_, CM_REMOVERECORD, MPFROMP(&one), MPFROM2SHORT(1, 0))) ==
        static_cast<ULONG>(-1)) {
        return false;
    }
    ReleaseRecordTexts(record);
    WinSendMsg(container_, CM_FREERECORD, MPFROMP(&one), MPFROMSHORT(1));
    InvalidateRecords();
    return true;
}

ContainerRecord* ContainerClass::RecordBefore(ContainerRecord* record) const {
    return AsRecord(static_cast<PRECORDCORE>(
        PVOIDFROMMR(WinSendMsg(container_, CM_QUERYRECORD, MPFROMP(&record->core),
                               MPFROM2SHORT(CMA_PREV, CMA_ITEMORDER)))));
}

ContainerRecord* ContainerClass::LastRecord() const {
    return AsRecord(static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(container_, CM_QUERYRECORD, MPVOID, MPFROM2SHORT(CMA_LAST, CMA_ITEMORDER)))));
}

PageImage ContainerClass::Image() const {
    PageImage image;
    image.name = name_;
    image.description = description_;
    image.application = application_;
    image.columns = columns_;
    image.populated = populated_;
    for (const ContainerRecord* r : Records()) {
        image.records.push_back(ImageOf(*r));
    }
    return image;
}

void ContainerClass::ShowRecord(ContainerRecord* record) const {
    if (record == nullptr) {
        return;
    }
    WinSendMsg(container_, CM_SETRECORDEMPHASIS, MPFROMP(&record->core),
               MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
}

namespace {

SHORT LaterFirst(PRECORDCORE a, PRECORDCORE b, PVOID) {
    const ULONG ra = AsRecord(a)->sortRank;
    const ULONG rb = AsRecord(b)->sortRank;
    return ra > rb ? -1 : ra < rb ? 1 : 0;
}

} // namespace

void ContainerClass::ReverseOrder() {
    ULONG rank = 0;
    for (ContainerRecord* r : Records()) {
        r->sortRank = rank++;
    }
    WinSendMsg(container_, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(LaterFirst)), MPVOID);
}
