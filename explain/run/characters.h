// The characters of the rows that passed, as the report tells them: the
// terrain letters counted, and the odd characters noted in the order first
// met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "explain/explain.h"

namespace explain {

class CharacterNotes {
  public:
    explicit CharacterNotes(Report& report) : report_(report) {}

    // The W characters of a terrain row, the row on `line`.
    void count_terrain(std::string_view cells, uint64_t line);
    // The W characters of a layer's row.
    void note_control_bytes(std::string_view cells, uint64_t line);

  private:
    void note_odd(MapPart part, std::string_view text, uint64_t line, std::size_t at,
                  std::size_t length, int64_t adds_each);
    void note_odd_terrain(std::string_view text, uint64_t line);

    Report& report_;
    // Each odd character's number in report_.odd_characters from 1, 0 for
    // one not yet met: of one byte in terrain [0] or hexside [1] rows, or
    // longer.
    std::size_t odd_numbers_[2][256] = {};
    std::map<std::pair<MapPart, std::string>, std::size_t> odd_index_;
};

}  // namespace explain
