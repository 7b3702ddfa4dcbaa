/*
 * Gives each part of the map its keys and its words in reports. One table, indexed by the part's
 * value, holds both, and small lookups read a column of it. Section names take the layer's number,
 * and the place of a failure is built on top of them.
 */
#include "explain/names.h"

#include "explain/text.h"

namespace explain {

namespace {

struct PartNames {
    const char* failure_key;
    const char* block_key;
    const char* title;  // "{}" for the layer's number
};

// In the order of MapPart.
constexpr PartNames kNames[] = {
    {"header", "header", "the header line"},
    {"dimensions", "dimensions", "the dimension line"},
    {"skipped", "skipped", "the skipped line"},
    {"terrain", "terrain", "the hex terrain map"},
    {"elevation", "elevation", "the elevation map"},
    {"flag", "flag", "the flag line of layer {}"},
    {"flag", "flag", "the flag line of layer {}"},
    {"hexside", "layer", "layer {}"},
};

// The part's value is the index, unchecked, so a new MapPart needs its entry at the same position.
const PartNames& names_of(MapPart part) {
    return kNames[static_cast<int>(part)];
}

}  // namespace

const char* failure_key(MapPart part) {
    return names_of(part).failure_key;
}

const char* block_key(MapPart part) {
    return names_of(part).block_key;
}

std::string section_name(MapPart part, int32_t layer) {
    // Layers count from 0 in the code and from 1 in words: layer 0 becomes "layer 1".
    return say(names_of(part).title, layer + 1);
}

std::string block_title(MapPart part, int32_t layer) {
    const std::string name = section_name(part, layer);
    // Drops the four characters of "the ", giving "header line"; "layer 2" stays whole.
    return name.rfind("the ", 0) == 0 ? name.substr(4) : name;
}

std::string layer_name(int32_t layer) {
    return section_name(MapPart::kHexside, layer);
}

std::string where_in_map(const Report& report, const Failure& failure) {
    const std::string block = section_name(failure.section, failure.layer);
    if (!failure.has_row) return block;
    return say("row {} of {} of {}", failure.row + 1, report.height, block);
}

}  // namespace explain
