// What the file on disk holds that the editor's buffer hides: a UTF-16 or
// BOM encoding, CR-only line ends, a missing last line end. The verdict is
// on the file the tool would read, so these are told where they differ.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace explain::lsp {

// The file's path for a file: URI, or nothing for any other.
std::optional<std::string> path_of_uri(const std::string& uri);

// The differences, each a sentence; none where the file cannot be read.
std::vector<std::string> hidden_differences(const std::string& buffer, const std::string& disk);

// Whether `uri` names a map by its file name: MAIN.MAP in any letter case.
bool names_map(const std::string& uri);

}  // namespace explain::lsp
