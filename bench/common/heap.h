#pragma once

#include <cstddef>

// Heap figures for benchmarks: while a HeapMeasure lives, every allocation through the global
// allocation functions (which this library replaces) and through the Counted* functions (for
// libraries with allocation hooks) is counted by its usable size.

void* CountedMalloc(std::size_t n);
void CountedFree(void* p);
void* CountedRealloc(void* p, std::size_t n);
char* CountedStrdup(const char* s);

class HeapMeasure {
public:
    HeapMeasure();
    ~HeapMeasure();
    HeapMeasure(const HeapMeasure&) = delete;
    HeapMeasure& operator=(const HeapMeasure&) = delete;
};

// Bytes held now, and the most held at once, since the last HeapMeasure began.
std::size_t CurrentHeapBytes();
std::size_t PeakHeapBytes();
