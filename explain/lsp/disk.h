// What the file on disk holds that the editor's buffer hides: a UTF-16 or
// BOM encoding, CR-only line ends, a missing last line end. The verdict is
// on the file the tool would read, so these are told where they differ.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explain/lsp/edits.h"

namespace explain::lsp {

// The file's path for a file: URI, or nothing for any other.
std::optional<std::string> path_of_uri(const std::string& uri);

struct OnDisk {
    // The differences, each a sentence.
    std::vector<std::string> told;
    // The file ends its lines in CR CR LF where the buffer holds CR LF: the
    // editor takes CR LF for its line end, shows the first CR as a
    // character and saves it so again (as many LFs as the file); or it
    // takes the CR for a line end too (twice as many).
    CrCrLfRead cr_cr_lf = CrCrLfRead::kNotSo;
    std::size_t line_feeds = 0;

    // How `buffer`, a later text of the same file, still reads its CR CR LF:
    // not at all once its blank lines are gone (no more LFs than the file
    // had), so that a blank line of the map is never taken for another.
    CrCrLfRead cr_cr_lf_in(const std::string& buffer) const;
};

// None where the file cannot be read.
OnDisk hidden_differences(std::string_view buffer, const std::string& disk);

// Whether `uri` names a map by its file name: MAIN.MAP in any letter case.
bool names_map(const std::string& uri);
// The file name of a URI, percent escapes as they stand.
std::string file_name_of(const std::string& uri);

}  // namespace explain::lsp
