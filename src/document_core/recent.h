#pragma once

#include <string>

// The five data files most recently open at exit, most recent first. Entries are full file
// names with a file-name part, no two equal when letter case is ignored.
class RecentFiles {
public:
    static constexpr int kCapacity = 5;

    // Adds `name` at the end (reading the settings); a repeat of an earlier entry is dropped.
    void AppendRecentFile(const std::string& name);
    // Puts `name` at the front (writing the settings); the oldest entry makes room when the
    // list is full, and an older copy of the name is removed.
    void PushRecentFile(const std::string& name);

    // Entry i for 1 <= i <= Count(), else the empty text.
    std::string Entry(int i) const;
    int Count() const { return count_; }

private:
    std::string entries_[kCapacity + 1]; // slot 0 unused: entries count from 1
    int count_ = 0;
};
