// Counting bytes of the rows that the checksum takes in runs, a vector of
// bytes at a time, each beside its plain twin that the tests compare it
// with. Where the tool's rows run plainly (no vectors in this build or on
// this CPU), so do these.
#pragma once

#include <cstddef>
#include <cstdint>

namespace explain {

constexpr std::size_t kTalliedLetters = 8;

// Adds to counts[k] how many of the `size` bytes at `bytes` are letters[k].
void count_letters(const unsigned char* bytes, std::size_t size,
                   const unsigned char (&letters)[kTalliedLetters],
                   uint64_t (&counts)[kTalliedLetters]);
void count_letters_plainly(const unsigned char* bytes, std::size_t size,
                           const unsigned char (&letters)[kTalliedLetters],
                           uint64_t (&counts)[kTalliedLetters]);

// Whether a byte is a control character: below 0x20, or DEL.
constexpr bool is_control_byte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

// How many of the `size` bytes at `bytes` are control characters.
uint64_t count_control_bytes(const unsigned char* bytes, std::size_t size);
uint64_t count_control_bytes_plainly(const unsigned char* bytes, std::size_t size);

// Whether the vector forms above run here: false where the tool's rows run
// plainly, or where a test chose the plain twins.
bool tally_by_vectors();
void set_tally_by_vectors(bool by_vectors);

}  // namespace explain
