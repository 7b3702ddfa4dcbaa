// A map saved as UTF-16, by a mark or by its units, read as plain text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "explain/fix/mend.h"

namespace explain::fix {

// The map as text, and how it was read, where it is UTF-16. `undecodable`
// where the map is UTF-16 but not whole UTF-16 text, which is not mended
// at all; else nothing, and `text` is left as it is.
std::optional<Change> decoded(std::string_view map, std::string& text, bool& undecodable);

}  // namespace explain::fix
