#include "document/container.h"

#include "base/wipe.h"
#include "document/columns.h"
#include "document/findfilter.h"
#include "document/xmldoc.h"
#include "pm/win.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// The procedures the containers had before ours, which only releases the records' texts when
// a container goes away (with its page window, or on its own).
std::unordered_map<HWND, PFNWP>& PreviousProcedures() {
    static std::unordered_map<HWND, PFNWP> procedures;
    return procedures;
}

PRECORDCORE NextRecord(HWND cnr, PRECORDCORE after) {
    const USHORT order = after == nullptr ? CMA_FIRST : CMA_NEXT;
    return static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(after), MPFROM2SHORT(order, CMA_ITEMORDER))));
}

MRESULT ContainerProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    auto& procedures = PreviousProcedures();
    const auto it = procedures.find(hwnd);
    const PFNWP previous = it != procedures.end() ? it->second : nullptr;
    if (msg == WM_DESTROY) {
        for (PRECORDCORE r = NextRecord(hwnd, nullptr); r != nullptr; r = NextRecord(hwnd, r)) {
            ReleaseRecordTexts(AsRecord(r));
        }
        if (it != procedures.end()) {
            procedures.erase(it);
        }
    }
    return previous != nullptr ? previous(hwnd, msg, mp1, mp2)
                               : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void CopyTexts(const ContainerRecord& from, ContainerRecord& to) {
    to.core.pszIcon = from.core.pszIcon != nullptr ? NewRecordText(from.core.pszIcon) : nullptr;
    for (std::int32_t field = FieldIcon; field <= kFieldCount; ++field) {
        to.text[field] = from.text[field] != nullptr ? NewRecordText(from.text[field]) : nullptr;
    }
}

// Icons already tried for a page, by path; NULLHANDLE for a path that gave none.
struct PathHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view path) const {
        return std::hash<std::string_view>{}(path);
    }
};
using IconCache = std::unordered_map<std::string, HPOINTER, PathHash, std::equal_to<>>;

// Fills a record from an `Item`'s fields (absent attributes count as empty). A path shared by
// many records is tried once.
void FillRecord(ContainerRecord& r, const ItemFieldViews& item, HPOINTER defaultIcon,
                IconCache& icons) {
    r.core.pszIcon = NewRecordText(item.field[FieldDescription]);
    const std::string_view path = item.field[FieldIcon];
    HPOINTER icon = defaultIcon;
    if (!path.empty()) {
        auto it = icons.find(path);
        if (it == icons.end()) {
            const std::string name(path);
            HPOINTER loaded = NULLHANDLE;
            it = icons.emplace(name, LoadRecordIcon(name.c_str(), &loaded) ? loaded : NULLHANDLE)
                     .first;
        }
        if (it->second != NULLHANDLE) {
            icon = it->second;
            r.text[FieldIcon] = NewRecordText(path);
        }
    }
    r.SetIcon(icon);
    for (std::int32_t field = FieldUser; field <= kFieldCount; ++field) {
        r.text[field] = NewRecordText(item.field[field]);
    }
    r.expiryCheck = item.expiryCheck ? 1 : 0;
    r.mask = const_cast<PSZ>(kPasswordMask);
}

// Ranking keys in the order of a stable sort by CompareRecords (unsigned bytes up to the
// terminator, equal keys in their first order) without comparing whole texts: the keys are
// radix sorted by eight bytes at a time read as a big-endian number, the bytes after a
// terminator counting as zero, which orders them as the texts do since no text holds a zero;
// only keys equal in those eight bytes and going on past them are sorted again by the next
// eight. The radix passes are stable, so equal keys keep their order. Small groups, and
// groups sharing long prefixes (which would recurse deeply), are compared whole from the
// depth reached.
class KeyRanker {
public:
    KeyRanker(const char* keys, const std::vector<std::uint32_t>& start)
        : keys_(reinterpret_cast<const unsigned char*>(keys)), start_(start) {}

    std::vector<std::uint32_t> Rank() {
        const std::size_t n = start_.size();
        entries_.resize(n);
        scratch_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            entries_[i].index = static_cast<std::uint32_t>(i);
        }
        Sort(0, n, 0);
        std::vector<std::uint32_t> order(n);
        for (std::size_t i = 0; i < n; ++i) {
            order[i] = entries_[i].index;
        }
        // The prefixes are bytes of the keys, which may be passwords.
        SecureWipe(entries_.data(), entries_.size() * sizeof(Entry));
        SecureWipe(scratch_.data(), scratch_.size() * sizeof(Entry));
        return order;
    }

private:
    struct Entry {
        std::uint64_t prefix;
        std::uint32_t index;
    };
    static constexpr std::size_t kCompareBelow = 32;
    static constexpr std::size_t kRadixDepth = 256; // deeper shared prefixes: compared whole

    const unsigned char* Key(std::uint32_t index) const { return keys_ + start_[index]; }

    // The eight bytes from `depth` on; the key is known to reach that far.
    std::uint64_t Prefix(std::uint32_t index, std::size_t depth) const {
        const unsigned char* p = Key(index) + depth;
        std::uint64_t value = 0;
        int shift = 56;
        for (; shift >= 0 && *p != 0; shift -= 8, ++p) {
            value |= std::uint64_t(*p) << shift;
        }
        return value;
    }

    // Entries [begin, end) agree in their first `depth` bytes and are in their first order.
    void Sort(std::size_t begin, std::size_t end, std::size_t depth) {
        Entry* first = entries_.data() + begin;
        const std::size_t n = end - begin;
        if (n < 2) {
            return;
        }
        if (n < kCompareBelow || depth >= kRadixDepth) {
            std::stable_sort(first, first + n, [&](const Entry& a, const Entry& b) {
                return std::strcmp(reinterpret_cast<const char*>(Key(a.index) + depth),
                                   reinterpret_cast<const char*>(Key(b.index) + depth)) < 0;
            });
            return;
        }
        for (std::size_t i = 0; i < n; ++i) {
            first[i].prefix = Prefix(first[i].index, depth);
        }
        RadixSort(first, scratch_.data() + begin, n);
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i + 1;
            while (j < n && first[j].prefix == first[i].prefix) {
                ++j;
            }
            if (j - i > 1 && (first[i].prefix & 0xFF) != 0) {
                Sort(begin + i, begin + j, depth + 8); // equal so far, and longer
            }
            i = j;
        }
    }

    // Least significant byte first, each pass stable; passes where every entry has the same
    // byte are skipped.
    static void RadixSort(Entry* data, Entry* scratch, std::size_t n) {
        std::uint32_t counts[8][256] = {};
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t v = data[i].prefix;
            for (int b = 0; b < 8; ++b) {
                ++counts[b][(v >> (8 * b)) & 0xFF];
            }
        }
        Entry* from = data;
        Entry* to = scratch;
        for (int b = 0; b < 8; ++b) {
            std::uint32_t* count = counts[b];
            if (count[(from[0].prefix >> (8 * b)) & 0xFF] == n) {
                continue;
            }
            std::uint32_t sum = 0;
            for (int k = 0; k < 256; ++k) {
                const std::uint32_t c = count[k];
                count[k] = sum;
                sum += c;
            }
            for (std::size_t i = 0; i < n; ++i) {
                to[count[(from[i].prefix >> (8 * b)) & 0xFF]++] = from[i];
            }
            std::swap(from, to);
        }
        if (from != data) {
            std::copy(from, from + n, data);
        }
    }

    const unsigned char* keys_;
    const std::vector<std::uint32_t>& start_;
    std::vector<Entry> entries_;
    std::vector<Entry> scratch_;
};

std::vector<std::uint32_t> RankKeys(const char* keys, const std::vector<std::uint32_t>& start) {
    return KeyRanker(keys, start).Rank();
}

} // namespace

ContainerClass::ContainerClass(HWND container, CvXMLDocClass& document)
    : document_(&document), columns_(DefaultColumnTable), container_(container) {
    auto& procedures = PreviousProcedures();
    if (container != NULLHANDLE && procedures.find(container) == procedures.end()) {
        if (PFNWP previous = WinSubclassWindow(container, ContainerProcedure)) {
            procedures[container] = previous;
        }
    }
}

ContainerClass::~ContainerClass() = default;

ContainerRecord* ContainerClass::AllocRecords(ULONG count) const {
    return AsRecord(static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(container_, CM_ALLOCRECORD, MPFROMLONG(kRecordExtraBytes), MPFROMLONG(count)))));
}

void ContainerClass::Append(ContainerRecord* first, ULONG count, bool redraw) {
    RECORDINSERT insert{};
    insert.cb = sizeof insert;
    insert.pRecordOrder = reinterpret_cast<PRECORDCORE>(CMA_END);
    insert.pRecordParent = nullptr;
    insert.fInvalidateRecord = redraw ? TRUE : FALSE;
    insert.zOrder = CMA_TOP;
    insert.cRecordsInsert = count;
    if (LONGFROMMR(WinSendMsg(container_, CM_INSERTRECORD, MPFROMP(&first->core),
                              MPFROMP(&insert))) == 0) {
        // Not inserted: the records would otherwise keep their texts until the container goes.
        ContainerRecord* r = first;
        std::vector<PRECORDCORE> free;
        for (ULONG i = 0; i < count && r != nullptr; ++i) {
            ReleaseRecordTexts(r);
            free.push_back(&r->core);
            r = AsRecord(r->core.preccNextRecord);
        }
        for (PRECORDCORE f : free) {
            PRECORDCORE one = f;
            WinSendMsg(container_, CM_FREERECORD, MPFROMP(&one), MPFROMSHORT(1));
        }
    }
}

LockState ContainerClass::DisplayMode() const {
    const CvDocumentOwnerClass* owner = document_->Owner();
    return owner != nullptr ? owner->PasswordDisplayMode() : LockNormal;
}

void ContainerClass::LoadPage(std::int32_t itemCount, const TDOMElement* page) {
    populated_ = true;
    ContainerRecord* first = itemCount > 0 ? AllocRecords(static_cast<ULONG>(itemCount)) : nullptr;
    ReadPageStyle(page, application_, columns_);
    if (first == nullptr) {
        return;
    }
    const HPOINTER defaultIcon = DefaultRecordIcon();
    const std::string today = TodayText();
    IconCache icons;
    ItemFieldViews fields;
    ContainerRecord* r = first;
    ULONG filled = 0;
    for (const TDOMNode* item = FirstItemNode(page); item != nullptr && r != nullptr;
         item = item->NextSibling()) {
        ReadItemFields(item, today, fields);
        FillRecord(*r, fields, defaultIcon, icons);
        ++filled;
        r = AsRecord(r->core.preccNextRecord);
    }
    // Records the walk did not reach (a count that was too high) are given back unused.
    for (ContainerRecord* rest = r; rest != nullptr;) {
        ContainerRecord* next = AsRecord(rest->core.preccNextRecord);
        PRECORDCORE one = &rest->core;
        WinSendMsg(container_, CM_FREERECORD, MPFROMP(&one), MPFROMSHORT(1));
        rest = next;
    }
    if (filled > 0) {
        Append(first, filled, false);
    }
}

ContainerRecord* ContainerClass::NewRecord() {
    populated_ = true;
    ContainerRecord* r = AllocRecords(1);
    if (r == nullptr) {
        return nullptr;
    }
    const std::string today = TodayText();
    r->core.pszIcon = NewRecordText("New Record");
    r->SetIcon(DefaultRecordIcon());
    r->text[FieldIcon] = NewRecordText("New");
    for (std::int32_t field = FieldUser; field <= FieldMemo; ++field) {
        r->text[field] = NewRecordText("New");
    }
    r->text[FieldLastUpdate] = NewRecordText(today);
    r->text[FieldExpiryDate] = NewRecordText(today);
    r->expiryCheck = 1;
    r->mask = const_cast<PSZ>(kPasswordMask);
    Append(r, 1, true);
    return r;
}

void ContainerClass::DeleteSelected() {
    ContainerRecord* r = SelectedRecord();
    if (r == nullptr) {
        return;
    }
    PRECORDCORE one = &r->core;
    if (LONGFROMMR(WinSendMsg(container_, CM_REMOVERECORD, MPFROMP(&one), MPFROM2SHORT(1, 0))) ==
        static_cast<ULONG>(-1)) {
        return; // still in the container: leave it as it is
    }
    ReleaseRecordTexts(r);
    WinSendMsg(container_, CM_FREERECORD, MPFROMP(&one), MPFROMSHORT(1));
    InvalidateRecords();
}

// A new record of this page with the icon and expiry check of `record`, or nullptr; the
// caller gives it its texts.
ContainerRecord* ContainerClass::AllocSuccessor(const ContainerRecord* record) {
    if (record == nullptr) {
        return nullptr;
    }
    populated_ = true;
    ContainerRecord* r = AllocRecords(1);
    if (r != nullptr) {
        r->SetIcon(record->Icon());
        r->expiryCheck = record->expiryCheck;
    }
    return r;
}

ContainerRecord* ContainerClass::InsertCopy(ContainerRecord* record) {
    ContainerRecord* r = AllocSuccessor(record);
    if (r == nullptr) {
        return nullptr;
    }
    CopyTexts(*record, *r);
    r->mask = const_cast<PSZ>(kPasswordMask);
    Append(r, 1, true);
    return r;
}

ContainerRecord* ContainerClass::InsertMoved(ContainerRecord* record) {
    ContainerRecord* r = AllocSuccessor(record);
    if (r == nullptr) {
        return nullptr;
    }
    r->core.pszIcon = std::exchange(record->core.pszIcon, nullptr);
    for (std::int32_t field = 0; field <= kFieldCount; ++field) {
        r->text[field] = std::exchange(record->text[field], nullptr);
    }
    r->mask = record->mask;
    Append(r, 1, true);
    return r;
}

void ContainerClass::SetView(ULONG viewAttributes) {
    CNRINFO info{};
    info.cb = sizeof info;
    info.flWindowAttr = viewAttributes;
    WinSendMsg(container_, CM_SETCNRINFO, MPFROMP(&info), MPFROMLONG(CMA_FLWINDOWATTR));
    if ((viewAttributes & CV_ICON) != 0) {
        WinSendMsg(container_, CM_ARRANGE, MPVOID, MPVOID);
    }
}

void ContainerClass::ApplySplit(PFIELDINFO first) {
    CNRINFO info{};
    info.cb = sizeof info;
    info.pFieldInfoLast = ColumnAt(first, FieldDescription);
    info.xVertSplitbar = kSplitBarPosition;
    WinSendMsg(container_, CM_SETCNRINFO, MPFROMP(&info),
               MPFROMLONG(CMA_PFIELDINFOLAST | CMA_XVERTSPLITBAR));
}

void ContainerClass::SetupColumns() {
    if (hasColumns_) {
        UpdateColumns();
        return;
    }
    auto* first = static_cast<PFIELDINFO>(PVOIDFROMMR(
        WinSendMsg(container_, CM_ALLOCDETAILFIELDINFO, MPFROMSHORT(kFieldCount), MPVOID)));
    if (first == nullptr) {
        return;
    }
    DescribeColumns(first, columns_, DisplayMode());
    FIELDINFOINSERT insert{};
    insert.cb = sizeof insert;
    insert.pFieldInfoOrder = reinterpret_cast<PFIELDINFO>(CMA_FIRST);
    insert.fInvalidateFieldInfo = TRUE;
    insert.cFieldInfoInsert = kFieldCount;
    if (LONGFROMMR(WinSendMsg(container_, CM_INSERTDETAILFIELDINFO, MPFROMP(first),
                              MPFROMP(&insert))) == 0) {
        PFIELDINFO list = first;
        WinSendMsg(container_, CM_FREEDETAILFIELDINFO, MPFROMP(&list), MPFROMSHORT(kFieldCount));
        return;
    }
    ApplySplit(first);
    hasColumns_ = true;
}

void ContainerClass::UpdateColumns() {
    if (!hasColumns_) {
        return;
    }
    auto* first = static_cast<PFIELDINFO>(PVOIDFROMMR(
        WinSendMsg(container_, CM_QUERYDETAILFIELDINFO, MPVOID, MPFROMSHORT(CMA_FIRST))));
    if (first == nullptr) {
        return;
    }
    DescribeColumns(first, columns_, DisplayMode());
    WinSendMsg(container_, CM_INVALIDATEDETAILFIELDINFO, MPVOID, MPVOID);
    ApplySplit(first);
}

ContainerRecord* ContainerClass::SelectedRecord() const {
    return AsRecord(static_cast<PRECORDCORE>(PVOIDFROMMR(
        WinSendMsg(container_, CM_QUERYRECORDEMPHASIS,
                   MPFROMP(reinterpret_cast<PRECORDCORE>(CMA_FIRST)), MPFROMSHORT(CRA_SELECTED)))));
}

std::vector<ContainerRecord*> ContainerClass::Records() const {
    std::vector<ContainerRecord*> records;
    for (PRECORDCORE r = NextRecord(container_, nullptr); r != nullptr;
         r = NextRecord(container_, r)) {
        records.push_back(AsRecord(r));
    }
    return records;
}

void ContainerClass::InvalidateRecords() const {
    WinSendMsg(container_, CM_INVALIDATERECORD, MPVOID, MPFROM2SHORT(0, CMA_TEXTCHANGED));
}

void ContainerClass::Sort(LONG sortField) {
    if (sortField < FieldIcon || sortField > kFieldCount) {
        return;
    }
    // The order CompareRecords gives, worked out on copies of the keys kept side by side
    // (comparing the records' own texts, spread over the heap, is several times slower),
    // then handed to the container as each record's rank.
    const std::vector<ContainerRecord*> records = Records();
    std::vector<std::uint32_t> start(records.size());
    std::string keys;
    for (std::size_t i = 0; i < records.size(); ++i) {
        start[i] = static_cast<std::uint32_t>(keys.size());
        keys.append(records[i]->Field(sortField));
        keys.push_back('\0');
    }
    std::vector<std::uint32_t> order = RankKeys(keys.data(), start);
    for (std::size_t rank = 0; rank < order.size(); ++rank) {
        records[order[rank]]->sortRank = static_cast<ULONG>(rank);
    }
    SecureWipe(keys); // they may be any field
    auto byRank = [](PRECORDCORE a, PRECORDCORE b, PVOID) -> SHORT {
        const ULONG ra = AsRecord(a)->sortRank;
        const ULONG rb = AsRecord(b)->sortRank;
        return ra < rb ? -1 : ra > rb ? 1 : 0;
    };
    WinSendMsg(container_, CM_SORTRECORD, MPFROMP(reinterpret_cast<PVOID>(+byRank)), MPVOID);
}

void ContainerClass::ToggleExpiryFilter() {
    expiryFilter_ = expiryFilter_ != 0 ? 0 : 1;
    LONG colour = expiryFilter_ != 0 ? 0xFFAAFF : -17;
    WinSetPresParam(container_, PP_BACKGROUNDCOLOR, sizeof colour, &colour);
    if (find_ != nullptr) {
        ApplyFilter();
        return;
    }
    WinSendMsg(container_, CM_FILTER, MPFROMP(reinterpret_cast<PVOID>(ExpiryFilter)),
               MPFROMP(&expiryFilter_));
}

ULONG ContainerClass::ApplyFilter() {
    FindFilterState state;
    state.expiryFilter = expiryFilter_;
    state.find = find_;
    WinSendMsg(container_, CM_FILTER, MPFROMP(reinterpret_cast<PVOID>(FindFilter)),
               MPFROMP(&state));
    return state.shown;
}

void ContainerClass::TakeSnapshot() {
    snapshot_ = Records();
}

void ContainerClass::ReleaseSnapshot() {
    snapshot_.clear();
    snapshot_.shrink_to_fit();
}
