// An output stream's buffer over a C stream, which reports its own errors:
// for the writers that draw on a std::ostream.
#pragma once

#include <cstdio>
#include <streambuf>

namespace explain {

class FileBuffer : public std::streambuf {
  public:
    explicit FileBuffer(std::FILE* file) : file_(file) {}

  protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        return static_cast<std::streamsize>(
            std::fwrite(bytes, 1, static_cast<std::size_t>(count), file_));
    }

  private:
    std::FILE* file_;
};

}  // namespace explain
