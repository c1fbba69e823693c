// Whole-buffer byte searches the line reader uses to pass over many lines at
// once.
#pragma once

#include <cstddef>

namespace sieve {

// Number of LF bytes in [p, p + n).
size_t countLineFeeds(const char* p, size_t n);

// The first CR in [p, p + n) that is not directly followed by LF, or null.
// A CR in the last byte counts as lone.
const char* findLoneCr(const char* p, size_t n);

// The first LF in [p, p + n) that does not directly follow a CR, or null.
const char* findBareLf(const char* p, size_t n);

// Just past the k-th LF in [p, p + n) (k >= 1), or null when there are fewer.
const char* afterLineFeeds(const char* p, size_t n, size_t k);

// The first LF, CR or 0x1A in [p, p + n), or null: the bytes that end or
// change a line's text.
const char* findLineByte(const char* p, size_t n);

}  // namespace sieve
