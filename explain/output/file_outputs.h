// The files of the one PATH's formats written beside its report
// (--format=NAME:FILE, --svg, --cells): each folder held from before the
// map is read, then each written from the map read, with or without --fix.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "explain/explain.h"
#include "explain/output/output_file.h"
#include "explain/reports/formats.h"
#include "explain/run/paths.h"

namespace explain {

struct FileOutput {
    std::string option;  // as it is given: "--svg"
    const Format* format;
    std::string file;
};

// Tells a name and why it failed; `usage`: the options given are at fault.
using TellFailure =
    std::function<void(const std::string& subject, const std::string& reason, bool usage)>;

class FileOutputs {
  public:
    FileOutputs(const std::vector<FileOutput>& outputs, TellFailure tell)
        : outputs_(outputs), files_(outputs.size()), tell_(std::move(tell)) {}

    // False where one may not be written (told): before the map is read.
    // `copy`, where --fix writes one, may not be one of them either.
    bool open(const Target& target, const OutputFile* copy = nullptr);
    // False where one could not be written (told).
    bool write(const Explained& map);

  private:
    const std::vector<FileOutput>& outputs_;
    std::vector<OutputFile> files_;
    TellFailure tell_;
};

}  // namespace explain
