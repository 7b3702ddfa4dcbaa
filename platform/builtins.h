// The compiler's built-in memory and string operations, the only ones the
// layers above platform/ use. They compile to inline code or to calls of
// memcpy, memchr and strlen, which the C library or the backend supplies.
// Another compiler family changes this file only (and builtins_x86.h,
// for the x86-64 hosts).
#pragma once

#include <stddef.h>

namespace builtins {

inline void copy(void* to, const void* from, size_t count) {
    __builtin_memcpy(to, from, count);
}

// The first `value` among `count` bytes, or null.
inline const unsigned char* find_byte(const unsigned char* bytes, unsigned char value,
                                      size_t count) {
    return static_cast<const unsigned char*>(__builtin_memchr(bytes, value, count));
}

inline size_t string_length(const char* text) {
    return __builtin_strlen(text);
}

}  // namespace builtins
