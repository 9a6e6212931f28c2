#pragma once

// One record of a page, as the container control holds it, and the operations on its texts
// that the record container, the dialogs and the page window share.
//
// Every text of a record is a buffer of its own that the record owns (NewRecordText), except
// the password mask, which all records share. Release a text with ReleaseRecordText only: it
// wipes the bytes first, since texts hold passwords. The container control never frees the
// texts; ContainerClass releases them when records are deleted or the container goes away.

#include "document_core/schema.h"
#include "pm/container.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The extra data behind the control's RECORDCORE (records come from CM_ALLOCRECORD with
// kRecordExtraBytes): the description is the record's icon text (core.pszIcon, shown under
// the icon and in the description column), the icon is core.hptrIcon and also the mini-icon.
struct ContainerRecord {
    RECORDCORE core;
    // By FieldId: [FieldIcon] the icon file's path or null (none); [FieldDescription] unused,
    // the description being core.pszIcon; [FieldUser] to [FieldExpiryDate] the field texts.
    PSZ text[kFieldCount + 1];
    PSZ mask;          // kPasswordMask, shared; what the password column shows under "Hide"
    ULONG expiryCheck; // 0 or 1: the record takes part in the expiry filter

    // The field's text slot: core.pszIcon for the description, else text[field].
    PSZ& Text(std::int32_t field) { return field == FieldDescription ? core.pszIcon : text[field]; }
    // The field's text; the empty text when the record has none.
    const char* Field(std::int32_t field) const {
        const char* t = field == FieldDescription ? core.pszIcon : text[field];
        return t != nullptr ? t : "";
    }
    HPOINTER Icon() const { return core.hptrIcon; }
    // Sets the icon and the mini-icon.
    void SetIcon(HPOINTER icon) {
        core.hptrIcon = icon;
        core.hptrMiniIcon = icon;
    }
};

inline constexpr ULONG kRecordExtraBytes = sizeof(ContainerRecord) - sizeof(RECORDCORE);

inline ContainerRecord* AsRecord(PRECORDCORE core) {
    return reinterpret_cast<ContainerRecord*>(core);
}
inline const ContainerRecord* AsRecord(const RECORDCORE* core) {
    return reinterpret_cast<const ContainerRecord*>(core);
}

// Where the column of a field finds its data in a record (FIELDINFO::offStruct).
std::size_t FieldOffset(std::int32_t field);
// The offset of the shared mask, shown in place of the password under "Hide".
inline constexpr std::size_t kMaskOffset = offsetof(ContainerRecord, mask);

// A new buffer holding a copy of text and a zero; release it with ReleaseRecordText.
PSZ NewRecordText(std::string_view text);
// A new buffer of `size` bytes (at least 1), holding the empty text, for a caller that writes
// into it (the page window's direct-edit commit); release it with ReleaseRecordText.
PSZ NewRecordTextBuffer(std::size_t size);
// Wipes and frees a text of a record; null and the shared mask are left alone.
void ReleaseRecordText(PSZ text) noexcept;
// Releases every text of the record (the description included) and clears the slots.
void ReleaseRecordTexts(ContainerRecord* record) noexcept;

// The blank test: a text is blank when it is absent, empty or a single space.
bool IsBlank(const char* text);
// The field-store operation: the slot receives a copy of text and its old text is released.
//   StoreField(record->Text(FieldUser), typed);
void StoreField(PSZ& slot, std::string_view text);

// The slot an in-place edit of the column changes, for the page window's CN_ENDEDIT: the
// description for no column or a column before the field texts, the field text of user to
// memo; null (the edit is dropped) for the dates, the mask and anything else.
PSZ* DirectEditSlot(ContainerRecord* record, const FIELDINFO* column);

// The default record icon, pointer resource 40.
HPOINTER DefaultRecordIcon();
// The record icon loader: true, with the file's icon, only when the name's upper-cased copy
// contains ".ICO" and the file loads as an icon; else false with the default record icon.
bool LoadRecordIcon(const char* fileName, HPOINTER* icon);

// Today's date in the short date format, as new and edited records get it.
std::string TodayText();

// The sort comparison for CM_SORTRECORD; pStorage points to the sort field, a LONG (1 icon
// path, 2 description, 3 user, 4 password, 5 URL, 6 serial number, 7 memo, 8 last update,
// 9 expiry date). Unsigned bytes, case-sensitive, a missing text counting as empty:
//   LONG key = FieldDescription;
//   WinSendMsg(cnr, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(CompareRecords)),
//              MPFROMP(&key));
SHORT CompareRecords(PRECORDCORE a, PRECORDCORE b, PVOID sortField);
// The expiry filter predicate for CM_FILTER; pStorage points to the page's filter flag, a
// BYTE. With the flag off every record shows; with it on only the records whose expiry check
// is on and whose expiry date (not blank, and a valid date) lies before the present moment.
BOOL ExpiryFilter(PRECORDCORE record, PVOID filterFlag);
