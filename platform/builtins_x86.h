// The compiler's built-in CPU tests, for the vector forms of the row work
// on x86 hosts; see builtins.h. Include it only where the code is
// compiled for every CPU of the target: an inline copy compiled for a wider one
// could stand in for it.
#pragma once

namespace builtins {

// What the CPU can run.
// These also ask whether the system saves the wide registers.
inline bool cpu_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

inline bool cpu_has_sse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}

inline bool cpu_has_ssse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

}  // namespace builtins
