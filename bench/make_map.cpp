// Writes a well-formed map of about the given size, for benchmarks:
//
//   make_map SIZE lf|crlf OUTPUT [WIDTH]
//
// SIZE in bytes, with an optional K, M or G suffix; WIDTH is 254 unless
// given. All ten hexside layers are present; terrain letters are mixed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The cases fall through, so a suffix multiplies by 1024 once for K, twice for M and three times
// for G: "2M" gives 2 << 20 = 2097152. Text after the number that starts with none of these
// capitals leaves the number as it is.
std::uint64_t parse_size(const char* text) {
    char* end;
    std::uint64_t size = std::strtoull(text, &end, 10);
    switch (*end) {
        case 'G':
            size <<= 10;
            [[fallthrough]];
        case 'M':
            size <<= 10;
            [[fallthrough]];
        case 'K':
            size <<= 10;
    }
    return size;
}

// Gathers lines in one buffer and hands them to the file in large writes. The last bytes reach the
// file only through the destructor, so a Writer must end before its file is closed.
class Writer {
  public:
    Writer(std::FILE* file, const char* line_end) : file_(file), line_end_(line_end) {}
    ~Writer() { flush(); }
    void line(const std::string& text) { line(text.data(), text.size()); }
    void line(const char* text, std::size_t size) {
        append(text, size);
        append(line_end_, std::strlen(line_end_));
    }

  private:
    // The buffer is emptied before the copy, never split around it, so one piece must fit in the
    // whole buffer. The rows here are 254 characters at most.
    void append(const char* bytes, std::size_t size) {
        if (used_ + size > sizeof buffer_) flush();
        std::memcpy(buffer_ + used_, bytes, size);
        used_ += size;
    }
    void flush() {
        if (used_ != 0 && std::fwrite(buffer_, 1, used_, file_) != used_) {
            std::perror("make_map");
            std::exit(1);
        }
        used_ = 0;
    }
    std::FILE* file_;
    const char* line_end_;
    char buffer_[1 << 20];
    std::size_t used_ = 0;
};

// A fixed seed, so that the same arguments give the same map on each run. It must not be 0: shifts
// and XORs of 0 stay 0.
std::uint32_t random_state = 2463534242u;
std::uint32_t next_random() {
    random_state ^= random_state << 13;
    random_state ^= random_state >> 17;
    random_state ^= random_state << 5;
    return random_state;
}

void write_block(Writer& writer, int width, std::uint64_t height, const char* alphabet) {
    const std::size_t letters = std::strlen(alphabet);
    std::string row(static_cast<std::size_t>(width), ' ');
    for (std::uint64_t r = 0; r < height; ++r) {
        for (char& c : row)
            c = alphabet[next_random() % letters];
        writer.line(row);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::strcmp(argv[2], "lf") != 0 && std::strcmp(argv[2], "crlf") != 0)) {
        std::fprintf(stderr, "usage: make_map SIZE lf|crlf OUTPUT [WIDTH]\n");
        return 2;
    }
    const std::uint64_t size = parse_size(argv[1]);
    const bool crlf = std::strcmp(argv[2], "crlf") == 0;
    const int width = argc > 4 ? std::atoi(argv[4]) : 254;
    if (width < 1 || width > 254) {
        std::fprintf(stderr, "make_map: WIDTH must be 1 to 254\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[3], "wb");
    if (file == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    const std::uint64_t row_bytes = static_cast<std::uint64_t>(width) + (crlf ? 2 : 1);
    // Twelve blocks of rows: terrain, elevation and ten layers. 1M with W = 254 and LF gives
    // 1048576 / (12 * 255) = 342 rows a block; a size below one row a block gives 1 instead of 0.
    const std::uint64_t height = size / (12 * row_bytes) + (size < 12 * row_bytes);

    static const char kTerrain[] = " wfostdrWmX";
    static const char kElevation[] = "0123456789";
    static const char kHexside[] =
        " !\"#$%&'()*+,-./"
        "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
    {
        // The inner scope ends the writer, and so flushes it, before fclose.
        Writer writer(file, crlf ? "\r\n" : "\n");
        writer.line("Generated map");
        writer.line(std::to_string(width) + " " + std::to_string(height));
        writer.line("Made by make_map for benchmarks");
        write_block(writer, width, height, kTerrain);
        write_block(writer, width, height, kElevation);
        for (int layer = 0; layer < 10; ++layer) {
            writer.line("1");
            write_block(writer, width, height, kHexside);
        }
    }
    // The C library may still hold bytes, so a full disk can show only here.
    if (std::fclose(file) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
