#pragma once

#include <string>

// Whether this run only shows that every benchmark still works (CORVANE_BENCH_ONCE set, as
// the test command does): each then runs once, on small inputs, and measures nothing worth
// reading.
bool BenchOnce();

// `full` in a run that measures, `small` in one that only shows the benchmarks work.
template <typename T>
T BenchSize(T full, T small) {
    return BenchOnce() ? small : full;
}

// A new folder of its own for a benchmark's files, on the disk a user's files would be on
// (/var/tmp, not a file system in memory), its name starting with `name`; the program ends
// when none can be made.
std::string MakeBenchFolder(const std::string& name);
// The folder and everything in it.
void RemoveBenchFolder(const std::string& folder);

// The records of the data files the benchmarks read: 100 000.
int BenchRecords();

// The text of a data file as the system writes it: `records` Item records spread evenly over
// `pages` pages, with field lengths and contents like a user's (some fields empty, some
// values with characters that need escaping, none that other parsers refuse). The same arguments
// give the same bytes. About 300 bytes per record.
std::string MakeDataFileText(int records = BenchRecords(), int pages = 20);
