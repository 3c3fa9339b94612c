// Small helpers over UTF-16 strings: measure, copy, compare.
#pragma once

#include "host/win32_types.h"

// Characters before the terminator, looking at no more than `limit` units.
inline SIZE_T WideLength(LPCWSTR text, SIZE_T limit = SIZE_T(-1)) {
    SIZE_T n = 0;
    while (n < limit && text[n] != 0) {
        ++n;
    }
    return n;
}

// Copies at most capacity - 1 characters and always terminates (capacity > 0).
inline void WideCopy(WCHAR* destination, SIZE_T capacity, LPCWSTR source) {
    SIZE_T n = 0;
    for (; n + 1 < capacity && source[n] != 0; ++n) {
        destination[n] = source[n];
    }
    destination[n] = 0;
}

inline WCHAR WideFoldAscii(WCHAR c) {
    return (c >= u'a' && c <= u'z') ? WCHAR(c - 32) : c;
}

// Equality of two terminated strings, folding ASCII letters.
inline bool WideEqualNoCase(LPCWSTR a, LPCWSTR b) {
    for (;; ++a, ++b) {
        if (WideFoldAscii(*a) != WideFoldAscii(*b)) {
            return false;
        }
        if (*a == 0) {
            return true;
        }
    }
}
