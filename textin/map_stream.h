// The map stream: a read-only DOS text stream over one file. The data end at
// the first end-of-file mark (0x1A), and a CR that is read is dropped in
// favour of the byte after it. The operations carry the standard names but
// live here, apart from any C library.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include "platform/platform.h"
#include "rows/rows.h"

namespace textin {

constexpr int kEndOfInput = -1;
// DOS reads 16,384 bytes at a time. A host build may set a larger block:
// there a read request costs far more than the bytes it moves.
#ifndef TELMCKSUM_READ_BLOCK_SIZE
#define TELMCKSUM_READ_BLOCK_SIZE 16384
#endif
constexpr unsigned kBlockSize = TELMCKSUM_READ_BLOCK_SIZE;

// Where a stream stands: the offset in the file of the next byte to be
// read, and the count of line feeds read so far (so the next line is line
// `lines_ended + 1`).
struct Position {
    uint64_t offset;
    uint64_t lines_ended;
};

// What the last line read did, for an observer that explains a map (the
// tool's own never asks): what ended it, how many characters it stored,
// NULs among them, and the CRs it dropped.
struct LineFacts {
    enum class End : uint8_t { kLineFeed, kFull, kEndOfData, kEndOfFileMark };
    End end;
    // The line feed came after a CR that was dropped: a CR LF line end.
    bool cr_line_end;
    uint16_t stored;
    // The dropped CRs that no line feed followed, and where the first of
    // them stood: before the character of that index.
    uint16_t lone_crs;
    uint16_t first_lone_cr;
};

// Told of each block as it comes from the file, before any of it is read:
// for an observer that wants the bytes as the file holds them.
using BlockTap = void (*)(void* context, const unsigned char* bytes, unsigned count,
                          uint64_t offset);

class MapStream {
  public:
    constexpr MapStream() = default;

    bool is_open() const { return is_open_; }
    // Takes over a handle open for reading; false for kInvalidHandle.
    bool open(platform::Handle handle);
    // Reads `size` bytes held by the caller, in blocks as from a file, until
    // closed: for a map that is in memory already (the tool has none).
    bool open_bytes(const unsigned char* bytes, uint64_t size);
    int close();
    Position position() const;
    // Whether the data ended at an end-of-file mark, where the stream now
    // stands.
    bool ended_at_mark() const { return mark_seen_ && read_position_ == read_end_; }
    // Whether a read of the file failed: what was delivered may be short.
    bool read_failed() const { return read_failed_; }
    const LineFacts& line_facts() const { return line_facts_; }
    // Which file the stream reads (see platform::identify).
    bool identify(platform::FileIdentity* identity) const {
        return is_open_ && bytes_ == nullptr && platform::identify(handle_, identity);
    }
    // Until the stream is opened again; the tool has none.
    void set_tap(BlockTap tap, void* context) {
        tap_ = tap;
        tap_context_ = context;
    }

    // Whether any byte of data is left, as a read would find it; reads
    // nothing, so that the next read sees what it would have seen.
    bool data_left() { return read_position_ < data_end_ || more(); }

    int get_char();
    int unget_char(int c);
    char* get_line(char* line, int capacity);
    int scan(const char* format, va_list arguments);
    uint32_t take_plain_rows(int32_t width, uint32_t most, rows::RowKind kind, uint32_t* sum);

  private:
    enum class Conversion { kStored, kNoNumber, kNoNumberAtEnd };

    void start(platform::Handle handle, const unsigned char* bytes, uint64_t size);
    bool fill();
    int read_block(unsigned char* block);
    bool more();
    int next_byte();
    void skip_scan_space();
    Conversion convert_integer(int32_t* destination);

    // All members start as zero, so that a stream takes no room in the
    // program image.
    bool is_open_ = false;
    platform::Handle handle_ = 0;
    // Read instead of the handle where not null: what is left of them.
    const unsigned char* bytes_ = nullptr;
    uint64_t bytes_left_ = 0;
    bool at_end_of_input_ = false;
    bool read_failed_ = false;
    bool mark_seen_ = false;
    unsigned char* read_position_ = nullptr;
    // The end of the block's bytes, and the end of those known to be data:
    // the end-of-file mark is looked for only where the bytes are needed.
    unsigned char* read_end_ = nullptr;
    unsigned char* data_end_ = nullptr;
    uint64_t offset_of_block_ = 0;
    uint64_t lines_ended_ = 0;
    LineFacts line_facts_ = {};
    BlockTap tap_ = nullptr;
    void* tap_context_ = nullptr;
    // One byte in front of the block, so that a pushed-back byte always
    // fits before the bytes still to be read; room behind it for the row
    // work's loads past the last row.
    unsigned char storage_[1 + kBlockSize + rows::kWidestLoad] = {};
};

MapStream* fopen(const char* name, const char* mode);
// The stream over `name` in `folder`, for reading only, as fopen opens it
// in the current folder; null when it cannot be opened.
MapStream* open_map(const char* folder, const char* name);
// As open_map, but `name` exactly as it is spelt (see
// platform::open_exactly).
MapStream* open_map_exactly(const char* folder, const char* name);
// The stream over a file already open for reading, which it takes over;
// null for kInvalidHandle or while the stream is open.
MapStream* open_map_handle(platform::Handle handle);
// The stream over `size` bytes that the caller holds until it is closed;
// null while the stream is open.
MapStream* open_map_bytes(const unsigned char* bytes, uint64_t size);
int fclose(MapStream* stream);
char* fgets(char* line, int capacity, MapStream* stream);
int fscanf(MapStream* stream, const char* format, ...);
int fgetc(MapStream* stream);
// Nonzero once a read of the file has failed.
int ferror(MapStream* stream);
int ungetc(int c, MapStream* stream);
unsigned strlen(const char* text);

// Takes up to `most` plain rows of `width` characters where they lie in the
// read buffer (see RowForm), filling it first when it is empty, and adds
// their values to *sum: the count taken. 0 for a width outside 0 to 254.
uint32_t take_plain_rows(MapStream* stream, int32_t width, uint32_t most, rows::RowKind kind,
                         uint32_t* sum);

}  // namespace textin
