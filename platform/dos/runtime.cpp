// The memory functions that compiled code may call; string instructions
// keep them short. The start-up code has cleared the direction flag.
#include <stddef.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    // The string instruction advances `destination` itself, so the start is saved for the return
    // value.
    void* result = destination;
    asm volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(count) : : "memory");
    return result;
}

void* memset(void* destination, int value, size_t count) {
    void* result = destination;
    // Only the low byte of `value` is stored; a count of 0 stores nothing.
    asm volatile("rep stosb" : "+D"(destination), "+c"(count) : "a"(value) : "memory");
    return result;
}

size_t strlen(const char* text) {
    const char* after_nul = text;
    // The largest count, so that only the NUL stops the scan.
    size_t count = ~size_t{0};
    asm volatile("repne scasb" : "+D"(after_nul), "+c"(count) : "a"(0) : "memory");
    // The scan stops one past the NUL: "ab" moves the pointer by 3, giving 2.
    return static_cast<size_t>(after_nul - text) - 1;
}

void* memchr(const void* bytes, int value, size_t count) {
    // With a count of 0 the scan compares nothing and leaves the zero flag stale, so `found` would
    // mean nothing.
    if (count == 0) return nullptr;
    const unsigned char* after_stop = static_cast<const unsigned char*>(bytes);
    bool found;
    // The flag, not the count, tells a match: the count is also 0 when the last byte matches.
    asm volatile("repne scasb"
                 : "+D"(after_stop), "+c"(count), "=@ccz"(found)
                 : "a"(value)
                 : "memory");
    return found ? const_cast<unsigned char*>(after_stop - 1) : nullptr;
}
}
