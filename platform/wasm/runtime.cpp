// What compiled code may call where there is no C library: the memory
// functions, and the stack protector's guard and failure that the host
// build's hardening flags ask for. Byte loops: the tool moves little memory
// through them, and the module then needs no feature beyond the first
// WebAssembly.
#include <stddef.h>
#include <stdint.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
    return destination;
}

void* memset(void* destination, int value, size_t count) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    for (size_t i = 0; i < count; ++i)
        to[i] = static_cast<unsigned char>(value);
    return destination;
}

void* memchr(const void* bytes, int value, size_t count) {
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < count; ++i)
        if (at[i] == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(at + i);
    return nullptr;
}

size_t strlen(const char* text) {
    size_t count = 0;
    while (text[count] != '\0')
        ++count;
    return count;
}

// Return addresses live outside the module's memory, so a canary guards
// only the locals of the stack in memory; a fixed value, with a NUL first
// so that a string copy cannot write it back, is enough for that.
uintptr_t __stack_chk_guard = 0x6b3d2500u;

[[noreturn]] void __stack_chk_fail() {
    __builtin_trap();
}
}
