#include "document/record.h"

#include "base/dates.h"
#include "base/text.h"
#include "base/wipe.h"
#include "pm/win.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_TEXTS_ON_THE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_TEXTS_ON_THE_HEAP 1
#endif
#endif

namespace {

constexpr ULONG kDefaultIconId = 40;

bool IsMask(const char* text) {
    return text == kPasswordMask;
}

// The present moment for the filter, which asks once per record: the local time is worked out
// once a second, and the clock's progress within the second added. The coarse clock (a tick,
// a few milliseconds, against whole days) costs a fraction of the precise one.
TDateTime FilterNow() {
    static std::int64_t second = -1;
    static TDateTime atSecond = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec != second) {
        atSecond = Now();
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        second = now.tv_sec;
        atSecond -= double(now.tv_nsec) / 1e9 / 86400.0;
    }
    return atSecond + double(now.tv_nsec) / 1e9 / 86400.0;
}

// Record texts come in their hundreds of thousands with a file and go with its pages: each is
// a slot of its own in chunks of slots of one size, which makes and releases them several
// times faster than the general heap and keeps a page's texts close together. Chunks are
// aligned to their size, so a slot finds its chunk from its own address and needs no header;
// slots start at multiples of 16 bytes. A text too long for the slots has a heap block of its
// own, and starts 8 bytes past a multiple of 16, which tells it apart. A chunk goes back to the
// heap once its last text is released, except one spare per size. Texts are made and released
// on the window thread only, like the records.
// Under the address sanitizer every text has a heap block of its own, so that overruns,
// use after release and leaks of single texts are still found.
class TextAllocator {
public:
    static char* Allocate(std::size_t bytes) {
#if !defined(CORVANE_TEXTS_ON_THE_HEAP)
        if (bytes <= kLargestSlot) {
            return Pools()[(bytes - 1) / kGrain].Allocate();
        }
#endif
        auto* block = static_cast<char*>(::operator new(bytes + kLongOffset, kLongAlignment));
        return block + kLongOffset;
    }

    // Wipes the text and frees its buffer: a slot is wiped whole, which needs no walk to the
    // terminator; a heap block (a long text, or a buffer its caller wrote) up to its terminator.
    static void WipeAndRelease(char* text) noexcept {
        if ((reinterpret_cast<std::uintptr_t>(text) & kLongOffset) != 0) {
            SecureWipe(text, std::strlen(text));
            ::operator delete(text - kLongOffset, kLongAlignment);
            return;
        }
        auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(text) &
                                               ~std::uintptr_t(kChunkBytes - 1));
        SecureWipe(text, chunk->slotBytes);
        Pools()[chunk->sizeClass].Release(chunk, text);
    }

private:
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kLargestSlot = 256;
    static constexpr std::size_t kClasses = kLargestSlot / kGrain;
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    static constexpr std::size_t kLongOffset = 8;
    static constexpr std::align_val_t kLongAlignment{16};

    struct Chunk {
        Chunk* previous; // in its pool's list of chunks with free slots
        Chunk* next;
        char* freeSlots; // released slots, each holding the next one's address
        std::uint32_t sizeClass;
        std::uint32_t slotBytes;
        std::uint32_t live;
        std::uint32_t capacity;
        std::uint32_t used; // slots handed out at least once, from the start
        bool listed;
    };
    static constexpr std::size_t kSlotsStart = (sizeof(Chunk) + kGrain - 1) / kGrain * kGrain;
    static_assert(kGrain % 16 == 0 && kSlotsStart % 16 == 0, "slots start at multiples of 16");

    class Pool {
    public:
        char* Allocate() {
            Chunk* chunk = available_;
            if (chunk == nullptr) {
                chunk = NewChunk();
            }
            char* slot = nullptr;
            if (chunk->freeSlots != nullptr) {
                slot = chunk->freeSlots;
                std::memcpy(&chunk->freeSlots, slot, sizeof(char*));
            } else {
                slot = reinterpret_cast<char*>(chunk) + kSlotsStart +
                       std::size_t(chunk->used) * chunk->slotBytes;
                ++chunk->used;
            }
            if (++chunk->live == chunk->capacity) {
                Unlist(chunk);
            }
            return slot;
        }

        void Release(Chunk* chunk, char* slot) noexcept {
            std::memcpy(slot, &chunk->freeSlots, sizeof(char*));
            chunk->freeSlots = slot;
            --chunk->live;
            if (chunk->live == 0) {
                Unlist(chunk);
                if (spare_ == nullptr) {
                    spare_ = chunk;
                } else {
                    ::operator delete(chunk, std::align_val_t(kChunkBytes));
                }
            } else if (!chunk->listed) {
                List(chunk);
            }
        }

        std::uint32_t sizeClass = 0;

    private:
        Chunk* NewChunk() {
            Chunk* chunk = std::exchange(spare_, nullptr);
            if (chunk == nullptr) {
                chunk =
                    static_cast<Chunk*>(::operator new(kChunkBytes, std::align_val_t(kChunkBytes)));
            }
            chunk->previous = nullptr;
            chunk->next = nullptr;
            chunk->freeSlots = nullptr;
            chunk->sizeClass = sizeClass;
            chunk->slotBytes = static_cast<std::uint32_t>((sizeClass + 1) * kGrain);
            chunk->live = 0;
            chunk->capacity =
                static_cast<std::uint32_t>((kChunkBytes - kSlotsStart) / chunk->slotBytes);
            chunk->used = 0;
            chunk->listed = false;
            List(chunk);
            return chunk;
        }
        void List(Chunk* chunk) noexcept {
            chunk->previous = nullptr;
            chunk->next = available_;
            if (available_ != nullptr) {
                available_->previous = chunk;
            }
            available_ = chunk;
            chunk->listed = true;
        }
        void Unlist(Chunk* chunk) noexcept {
            if (!chunk->listed) {
                return;
            }
            (chunk->previous != nullptr ? chunk->previous->next : available_) = chunk->next;
            if (chunk->next != nullptr) {
                chunk->next->previous = chunk->previous;
            }
            chunk->listed = false;
        }

        Chunk* available_ = nullptr;
        Chunk* spare_ = nullptr;
    };

    static Pool* Pools() {
        static Pool* pools = [] {
            // Never destroyed: texts may be released after static destruction has begun.
            auto* made = new Pool[kClasses];
            for (std::size_t i = 0; i < kClasses; ++i) {
                made[i].sizeClass = static_cast<std::uint32_t>(i);
            }
            return made;
        }();
        return pools;
    }
};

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
    char* buffer = TextAllocator::Allocate(text.size() + 1);
    if (!text.empty()) {
        std::memcpy(buffer, text.data(), text.size());
    }
    buffer[text.size()] = '\0';
    return buffer;
}

PSZ NewRecordTextBuffer(std::size_t size) {
    const std::size_t bytes = size == 0 ? 1 : size;
    char* buffer = TextAllocator::Allocate(bytes);
    std::memset(buffer, 0, bytes);
    return buffer;
}

void ReleaseRecordText(PSZ text) noexcept {
    if (text == nullptr || IsMask(text)) {
        return;
    }
    TextAllocator::WipeAndRelease(text);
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
