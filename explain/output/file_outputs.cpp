/*
 * Prepares the files of several formats, then writes one map to each. The two lists run in
 * parallel: index i means the same output in outputs_ and files_. open() has to succeed before
 * write(), which relies on the folders and map names gathered by it. open() stops at the first
 * problem, while write() tells a failure and goes on to the remaining files.
 */
#include "explain/output/file_outputs.h"

#include <memory>
#include <optional>

#include "explain/reports/text.h"

namespace explain {

bool FileOutputs::open(const Target& target, const OutputFile* copy) {
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        std::optional<std::string> refusal = files_[i].open(outputs_[i].file);
        // refusal() looks the name up in the folder that open() holds, so it is asked only after a
        // successful open.
        if (!refusal) refusal = files_[i].refusal(target);
        if (refusal) {
            tell_(outputs_[i].file, *refusal, false);
            return false;
        }
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (files_[i].same_file_as(files_[j])) {
                tell_(outputs_[i].option, "names the file of " + outputs_[j].option, true);
                return false;
            }
        if (copy != nullptr && files_[i].same_file_as(*copy)) {
            tell_(outputs_[i].option, "names the file of --fix", true);
            return false;
        }
    }
    return true;
}

bool FileOutputs::write(const Explained& map) {
    bool written = true;
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        const std::string& file = outputs_[i].file;
        const std::unique_ptr<Writer> file_writer = outputs_[i].format->make();
        // Returns true regardless, because OutputFile::write checks the stream's error flag
        // itself.
        const auto write = [&file_writer, &map](std::FILE* out) {
            file_writer->begin(out);
            file_writer->map(out, map);
            file_writer->end(out);
            return true;
        };
        if (std::optional<std::string> error = files_[i].write(map.report, write)) {
            tell_(file, *error, false);
            written = false;
        } else if (outputs_[i].format->picture && map.picture && map.picture->rows_left_out != 0) {
            const PictureData& picture = *map.picture;
            // A shortened picture is told but is no failure: 10 rows kept and 5 left out read "the
            // first 10 rows of 15".
            tell_(file,
                  say("holds the first {} rows of {}: a picture holds at most {} hexagons",
                      picture.cell_rows, picture.cell_rows + picture.rows_left_out, kMostHexagons),
                  false);
        }
    }
    return written;
}

}  // namespace explain
