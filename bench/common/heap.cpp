/*
 * Counts heap use by passing the global new and delete operators and the Counted functions through
 * one pair of helpers around malloc and free. The helpers keep a running total and its peak, but
 * only while counting is switched on by a HeapMeasure. Both figures are plain variables without a
 * lock, so they suit measurements on one thread.
 */
#include "common/heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>

namespace {

std::size_t current_bytes = 0;
std::size_t peak_bytes = 0;
bool counting = false;

void Count(void* p) {
    if (counting && p != nullptr) {
        current_bytes += malloc_usable_size(p);
        peak_bytes = std::max(peak_bytes, current_bytes);
    }
}
void Uncount(void* p) {
    if (counting && p != nullptr) {
        // A block allocated before the measurement may be freed during it without ever having been
        // added. The min stops at zero, where the unsigned total would otherwise wrap: 100 held
        // less 160 freed gives 0.
        current_bytes -= std::min(current_bytes, malloc_usable_size(p));
    }
}

} // namespace

void* CountedMalloc(std::size_t n) {
    void* p = std::malloc(n);
    Count(p);
    return p;
}
void CountedFree(void* p) {
    // This must come before the free, as the usable size can be asked only of a live block.
    Uncount(p);
    std::free(p);
}
void* CountedRealloc(void* p, std::size_t n) {
    Uncount(p);
    void* q = std::realloc(p, n);
    Count(q);
    return q;
}
char* CountedStrdup(const char* s) {
    const std::size_t n = std::strlen(s) + 1;
    auto* copy = static_cast<char*>(CountedMalloc(n));
    if (copy != nullptr) {
        std::memcpy(copy, s, n);
    }
    return copy;
}

HeapMeasure::HeapMeasure() {
    current_bytes = peak_bytes = 0;
    counting = true;
}

HeapMeasure::~HeapMeasure() {
    // The totals are left alone, so they can still be read after the measurement ends.
    counting = false;
}

std::size_t CurrentHeapBytes() {
    return current_bytes;
}

std::size_t PeakHeapBytes() {
    return peak_bytes;
}

// The replaced global allocation functions.
void* operator new(std::size_t n) {
    // malloc(0) may return null, which would be taken for a lack of memory below.
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    Count(p);
    return p;
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    Uncount(p);
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

void* operator new(std::size_t n, std::align_val_t align) {
    const std::size_t a = std::size_t(align);
    // Rounds the size up to a multiple of the alignment, a power of two: 100 bytes at 64 become
    // 128.
    void* p = std::aligned_alloc(a, (n + a - 1) & ~(a - 1));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    Count(p);
    return p;
}
void* operator new[](std::size_t n, std::align_val_t align) {
    return operator new(n, align);
}
void operator delete(void* p, std::align_val_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    operator delete(p);
}
