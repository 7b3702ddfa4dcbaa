#include "explain/run/characters.h"

#include "explain/reports/text.h"
#include "explain/run/tally.h"
#include "rows/rows.h"

namespace explain {

void CharacterNotes::note_control_bytes(std::string_view cells, uint64_t line) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto byte = static_cast<unsigned char>(cells[i]);
        if (!is_control_byte(byte)) continue;
        const auto adds = static_cast<int32_t>(rows::row_value(&byte, 1, rows::RowKind::kHexside));
        note_odd(MapPart::kHexside, cells, line, i, 1, adds);
    }
}

void CharacterNotes::count_terrain(std::string_view cells, uint64_t line) {
    bool odd = false;
    for (const char c : cells) {
        const auto byte = static_cast<unsigned char>(c);
        ++report_.terrain_counts[byte];
        odd = odd || rows::kTerrainWeights.of[byte] == 0;
    }
    if (odd) note_odd_terrain(cells, line);
}

// What a row holds that its block's rule counts but a map maker is
// unlikely to have meant; in the order first met. A character of one
// byte is looked up in a table of each part, a longer one by its text.
void CharacterNotes::note_odd(MapPart part, std::string_view text, uint64_t line, std::size_t at,
                              std::size_t length, int64_t adds_each) {
    const std::string_view character = text.substr(at, length);
    std::size_t& number =
        length == 1
            ? odd_numbers_[part == MapPart::kHexside][static_cast<unsigned char>(character[0])]
            : odd_index_[{part, std::string(character)}];
    if (number != 0) {
        ++report_.odd_characters[number - 1].count;
        return;
    }
    if (report_.odd_characters.size() == kMostOddCharacters) {
        if (length != 1) odd_index_.erase({part, std::string(character)});
        report_.odd_characters_left_out = true;
        return;
    }
    report_.odd_characters.push_back(
        {std::string(character), part, 1, line, static_cast<uint64_t>(at) + 1, adds_each});
    number = report_.odd_characters.size();
}

void CharacterNotes::note_odd_terrain(std::string_view text, uint64_t line) {
    const std::size_t cells = text.size();
    for (std::size_t i = 0; i < cells;) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (rows::kTerrainWeights.of[byte] != 0) {
            ++i;
            continue;
        }
        std::size_t length = utf8_length(text, i);
        if (length == 0) length = 1;
        note_odd(MapPart::kTerrain, text, line, i, length, 0);
        i += length;
    }
}

}  // namespace explain
