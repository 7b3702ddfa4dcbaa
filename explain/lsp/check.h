// The companion's check of a buffer: the bytes written to a file of a
// private folder and explained as a map file named on the command line is,
// so that the verdict is the tool's own on exactly those bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "explain/explain.h"
#include "explain/host/host.h"

namespace explain::lsp {

class Checker {
  public:
    Checker() = default;
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;
    ~Checker();

    // The report on `bytes`, named `shown_as` in it.
    Report check(std::string_view bytes, const std::string& shown_as);

  private:
    bool make_folder();

    std::filesystem::path folder_;
    // Held from its making: the copy is written in this folder, never
    // through a name that already stands in it.
    host::Folder held_;
};

}  // namespace explain::lsp
