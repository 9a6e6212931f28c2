#include "document/record.h"

#include "base/dates.h"
#include "base/text.h"
#include "base/wipe.h"
#include "pm/win.h"

#include <cstring>
#include <ctime>

namespace {

constexpr ULONG kDefaultIconId = 40;

bool IsMask(const char* text) {
    return text == kPasswordMask;
}

// The present moment for the filter, which asks once per record: the local time is worked out
// once a second, and the clock's progress within the second added.
TDateTime FilterNow() {
    static std::int64_t second = -1;
    static TDateTime atSecond = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != second) {
        atSecond = Now();
        clock_gettime(CLOCK_REALTIME, &now);
        second = now.tv_sec;
        atSecond -= double(now.tv_nsec) / 1e9 / 86400.0;
    }
    return atSecond + double(now.tv_nsec) / 1e9 / 86400.0;
}

} // namespace

std::size_t FieldOffset(std::int32_t field) {
    switch (field) {
    case FieldIcon:
        return offsetof(RECORDCORE, hptrIcon);
    case FieldDescription:
        return offsetof(RECORDCORE, pszIcon);
    default:
        return offsetof(ContainerRecord, text) + sizeof(PSZ) * static_cast<std::size_t>(field);
    }
}

PSZ NewRecordText(std::string_view text) {
    auto* buffer = new char[text.size() + 1];
    if (!text.empty()) {
        std::memcpy(buffer, text.data(), text.size());
    }
    buffer[text.size()] = '\0';
    return buffer;
}

PSZ NewRecordTextBuffer(std::size_t size) {
    return new char[size == 0 ? 1 : size]();
}

void ReleaseRecordText(PSZ text) noexcept {
    if (text == nullptr || IsMask(text)) {
        return;
    }
    SecureWipe(text, std::strlen(text));
    delete[] text;
}

void ReleaseRecordTexts(ContainerRecord* record) noexcept {
    ReleaseRecordText(record->core.pszIcon);
    record->core.pszIcon = nullptr;
    for (PSZ& t : record->text) {
        ReleaseRecordText(t);
        t = nullptr;
    }
}

bool IsBlank(const char* text) {
    return text == nullptr || text[0] == '\0' || (text[0] == ' ' && text[1] == '\0');
}

void StoreField(PSZ& slot, std::string_view text) {
    PSZ copy = NewRecordText(text);
    ReleaseRecordText(slot);
    slot = copy;
}

PSZ* DirectEditSlot(ContainerRecord* record, const FIELDINFO* column) {
    if (column == nullptr || column->offStruct < offsetof(ContainerRecord, text)) {
        return &record->core.pszIcon; // the description column keeps its text there
    }
    for (std::int32_t field = FieldUser; field <= FieldMemo; ++field) {
        if (column->offStruct == FieldOffset(field)) {
            return &record->text[field];
        }
    }
    return nullptr;
}

HPOINTER DefaultRecordIcon() {
    return WinLoadPointer(HWND_DESKTOP, NULLHANDLE, kDefaultIconId);
}

bool LoadRecordIcon(const char* fileName, HPOINTER* icon) {
    if (fileName != nullptr && UpperCase(fileName).find(".ICO") != std::string::npos) {
        if (HPOINTER loaded = WinLoadFileIcon(fileName, FALSE)) {
            *icon = loaded;
            return true;
        }
    }
    *icon = DefaultRecordIcon();
    return false;
}

std::string TodayText() {
    return DateToStr(Date());
}

SHORT CompareRecords(PRECORDCORE a, PRECORDCORE b, PVOID sortField) {
    const LONG field = sortField != nullptr ? *static_cast<const LONG*>(sortField) : 0;
    if (field < FieldIcon || field > kFieldCount) {
        return 0;
    }
    // Up to and including the second text's terminator, as unsigned bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(AsRecord(a)->Field(field));
    const auto* q = reinterpret_cast<const unsigned char*>(AsRecord(b)->Field(field));
    for (;; ++p, ++q) {
        if (*p != *q) {
            return *p < *q ? -1 : 1;
        }
        if (*q == 0) {
            return 0;
        }
    }
}

BOOL ExpiryFilter(PRECORDCORE record, PVOID filterFlag) {
    if (filterFlag == nullptr || *static_cast<const BYTE*>(filterFlag) == 0) {
        return TRUE;
    }
    const ContainerRecord* r = AsRecord(record);
    const char* expiry = r->text[FieldExpiryDate];
    if (r->expiryCheck == 0 || IsBlank(expiry)) {
        return FALSE;
    }
    TDateTime date = 0;
    if (!TryStrToDate(expiry, date)) {
        return FALSE; // not a date: not known to have expired
    }
    return FilterNow() - date > 0 ? TRUE : FALSE;
}
