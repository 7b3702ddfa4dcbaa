// The DOS backend: every service is one INT 21h call.
#include <stdint.h>

#include "platform/dos/dos.h"
#include "platform/platform.h"

int main();

extern "C" void dos_break_handler();
extern "C" void (*__init_array_start[])();
extern "C" void (*__init_array_end[])();

namespace platform {

namespace {

using dos::offset_of;

// DOS moves at most 65,535 bytes in one call; a .COM holds far less.
uint16_t byte_count(unsigned size) {
    return size > 0xFFFFu ? 0xFFFFu : static_cast<uint16_t>(size);
}

int transfer(uint16_t function, Handle handle, const void* buffer, unsigned size) {
    dos::Registers registers;
    registers.ax = function;
    registers.bx = static_cast<uint16_t>(handle);
    registers.cx = byte_count(size);
    registers.dx = offset_of(buffer);
    return dos::call(registers) ? registers.ax : -1;
}

void (*exit_handler)() = nullptr;

[[noreturn]] void terminate(int result) {
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | (result & 0xFF))));
    __builtin_unreachable();
}

}  // namespace

// The tool only ever opens a name in the current folder.
Handle open_for_reading(const char*, const char* name) {
    dos::Registers registers;
    registers.ax = 0x3D00;  // open, read only; DOS matches the name in any case
    registers.dx = offset_of(name);
    return dos::call(registers) ? registers.ax : kInvalidHandle;
}

int read(Handle handle, void* buffer, unsigned size) {
    return transfer(0x3F00, handle, buffer, size);
}

int write(Handle handle, const void* buffer, unsigned size) {
    // A write of no bytes would cut a file at its position.
    if (size == 0) return 0;
    return transfer(0x4000, handle, buffer, size);
}

int close(Handle handle) {
    dos::Registers registers;
    registers.ax = 0x3E00;
    registers.bx = static_cast<uint16_t>(handle);
    return dos::call(registers) ? 0 : -1;
}

// The console is a character device that is both console input and output.
bool is_console(Handle handle) {
    constexpr uint16_t kCharacterDevice = 0x80, kConsoleInput = 0x01, kConsoleOutput = 0x02;
    constexpr uint16_t kConsole = kCharacterDevice | kConsoleInput | kConsoleOutput;
    dos::Registers registers;
    registers.ax = 0x4400;  // get device information
    registers.bx = static_cast<uint16_t>(handle);
    return dos::call(registers) && (registers.dx & kConsole) == kConsole;
}

void at_exit(void (*handler)()) {
    exit_handler = handler;
}

}  // namespace platform

// Called by the start-up code once the stack and .bss are ready.
extern "C" [[noreturn]] void dos_start() {
    platform::dos::Registers registers;
    registers.ax = 0x2523;  // set the Control-C vector
    registers.dx = platform::dos::offset_of(reinterpret_cast<const void*>(dos_break_handler));
    platform::dos::call(registers);
    for (void (**constructor)() = __init_array_start; constructor != __init_array_end;
         ++constructor)
        (*constructor)();
    int result = main();
    if (platform::exit_handler != nullptr) platform::exit_handler();
    platform::terminate(result);
}
