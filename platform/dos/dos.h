// Calling DOS from the 16-bit build. In a .COM, CS = DS = ES = SS, so a
// near pointer is the offset DOS expects.
#pragma once

#include <stdint.h>

namespace platform::dos {

struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
};

// One INT 21h call; true when DOS reports success (carry clear).
inline bool call(Registers& registers) {
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(registers.ax), "+b"(registers.bx), "+c"(registers.cx), "+d"(registers.dx),
                   "=@ccc"(failed)
                 :
                 : "memory");
    return !failed;
}

inline uint16_t offset_of(const void* pointer) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace platform::dos
