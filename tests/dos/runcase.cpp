// RUNCASE.COM: runs \TELMCKSM.COM for the DOS test suite, which DOSBox's
// shell cannot do itself: it points handles 1 and 2 at files, and records
// the return code and, for console cases, the text screen.
//
//   RUNCASE out err rc screen [arguments for the tool]
//
// out and err name capture files; "-" leaves the handle on the console,
// and err "=" shares out's file (one file position for both). rc receives
// the return code in decimal. screen, unless "-", receives the 80x25 text
// screen after the run, a line each row.
#include <stdint.h>

#include "platform/dos/dos.h"
#include "platform/platform.h"

extern "C" int dos_exec(const char* program, void* parameter_block);

namespace {

using platform::dos::offset_of;
using platform::dos::Registers;

constexpr uint16_t kProgramParagraphs = 0x1000;  // the whole 64 KiB segment

struct [[gnu::packed]] ExecParameters {
    uint16_t environment_segment;
    uint16_t command_tail_offset, command_tail_segment;
    uint16_t fcb1_offset, fcb1_segment;
    uint16_t fcb2_offset, fcb2_segment;
};

uint16_t code_segment() {
    uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

void fail(const char* text) {
    unsigned length = 0;
    while (text[length] != '\0')
        ++length;
    platform::write(platform::kStandardError, text, length);
}

int create(const char* name) {
    Registers registers;
    registers.ax = 0x3C00;
    registers.dx = offset_of(name);
    return platform::dos::call(registers) ? registers.ax : -1;
}

bool force_duplicate(int handle, int target) {
    Registers registers;
    registers.ax = 0x4600;
    registers.bx = static_cast<uint16_t>(handle);
    registers.cx = static_cast<uint16_t>(target);
    return platform::dos::call(registers);
}

bool redirect(const char* name, int target) {
    int handle = create(name);
    if (handle < 0) return false;
    bool moved = force_duplicate(handle, target);
    platform::close(handle);
    return moved;
}

// Splits the command tail in place; returns the start of the words not taken.
char* next_word(char*& cursor) {
    while (*cursor == ' ')
        ++cursor;
    char* word = cursor;
    while (*cursor != ' ' && *cursor != '\r')
        ++cursor;
    if (*cursor == ' ')
        *cursor++ = '\0';
    else
        *cursor = '\0';
    return word;
}

bool is(const char* word, char c) {
    return word[0] == c && word[1] == '\0';
}

void save_text(const char* name, const char* bytes, unsigned count) {
    int handle = create(name);
    if (handle < 0) return;
    platform::write(handle, bytes, count);
    platform::close(handle);
}

void save_screen(const char* name) {
    constexpr unsigned kColumns = 80, kRows = 25;
    static char cells[kColumns * kRows * 2];
    char* destination = cells;
    unsigned cell_bytes = sizeof cells;
    asm volatile(
        "pushw %%ds\n\t"
        "movw $0xb800, %%ax\n\t"
        "movw %%ax, %%ds\n\t"
        "xorl %%esi, %%esi\n\t"
        "rep movsb\n\t"
        "popw %%ds"
        : "+D"(destination), "+c"(cell_bytes)
        :
        : "eax", "esi", "memory");
    static char text[kRows * (kColumns + 2)];
    unsigned count = 0;
    for (unsigned row = 0; row < kRows; ++row) {
        for (unsigned column = 0; column < kColumns; ++column)
            text[count++] = cells[(row * kColumns + column) * 2];
        text[count++] = '\r';
        text[count++] = '\n';
    }
    save_text(name, text, count);
}

}  // namespace

int main() {
    Registers shrink;
    shrink.ax = 0x4A00;  // ES is our PSP in a .COM
    shrink.bx = kProgramParagraphs;
    if (!platform::dos::call(shrink)) fail("RUNCASE: cannot free memory\r\n");

    char* tail = reinterpret_cast<char*>(0x81);
    char* cursor = tail;
    const char* out = next_word(cursor);
    const char* err = next_word(cursor);
    const char* rc = next_word(cursor);
    const char* screen = next_word(cursor);

    // What is left goes to the tool as its own command tail.
    static char tool_tail[128];
    unsigned length = 0;
    for (const char* p = cursor; *p != '\0' && *p != '\r' && length < 126; ++p)
        tool_tail[1 + length++] = *p;
    tool_tail[0] = static_cast<char>(length);
    tool_tail[1 + length] = '\r';

    if (!is(out, '-') && !redirect(out, 1)) fail("RUNCASE: cannot create out\r\n");
    if (is(err, '='))
        force_duplicate(1, 2);
    else if (!is(err, '-') && !redirect(err, 2))
        fail("RUNCASE: cannot create err\r\n");

    const uint16_t segment = code_segment();
    ExecParameters parameters = {0, offset_of(tool_tail), segment, 0x5C, segment, 0x6C, segment};
    if (dos_exec("\\TELMCKSM.COM", &parameters) != 0) {
        fail("RUNCASE: cannot run the tool\r\n");
        return 1;
    }
    Registers result;
    result.ax = 0x4D00;
    platform::dos::call(result);

    char digits[3];
    unsigned code = result.ax & 0xFF;
    unsigned first = 3;
    do
        digits[--first] = static_cast<char>('0' + code % 10);
    while ((code /= 10) != 0);
    save_text(rc, digits + first, 3 - first);
    if (!is(screen, '-')) save_screen(screen);
    return 0;
}
