/*
 * Keeps a short list of file names in slots 1 to `count_`, where both ways of adding store the
 * expanded name and then remove a repeat.
 */
#include "document_core/recent.h"

#include "base/text.h"
#include "os/files.h"

namespace {
bool HasFileNamePart(const std::string& name) {
    return !ExtractFileName(name).empty();
}
} // namespace

void RecentFiles::AppendRecentFile(const std::string& name) {
    if (!HasFileNamePart(name) || count_ == kCapacity) {
        return;
    }
    ++count_;
    // The new name goes in past the last entry first, so that its expanded form can be compared; a
    // repeat is cleared and the count taken back.
    entries_[count_] = ExpandFileName(name);
    for (int j = count_ - 1; j >= 1; --j) {
        if (SameText(entries_[j], entries_[count_])) {
            entries_[count_].clear();
            --count_;
            return;
        }
    }
}

void RecentFiles::PushRecentFile(const std::string& name) {
    if (!HasFileNamePart(name)) {
        return;
    }
    if (++count_ > kCapacity) {
        count_ = kCapacity;
    }
    const std::string full = ExpandFileName(name);
    // Copying from the back moves each entry before its slot is overwritten.
    for (int j = count_ - 1; j >= 1; --j) {
        entries_[j + 1] = entries_[j];
    }
    entries_[1] = full;
    // The entries differed before the push, so at most one older copy exists and the search can
    // stop there.
    for (int j = 2; j <= count_; ++j) {
        if (SameText(entries_[j], full)) {
            for (int k = j; k < count_; ++k) {
                entries_[k] = entries_[k + 1];
            }
            entries_[count_].clear();
            --count_;
            return;
        }
    }
}

std::string RecentFiles::Entry(int i) const {
    return i >= 1 && i <= count_ ? entries_[i] : std::string();
}
