/*
 * Turns a hint kind into its fixed text key by using the enum's value as an index into a table.
 * This gives the right key only while the table holds every kind once and in the enum's order,
 * which two checks enforce at compile time. A kind added to the enum or moved in it therefore
 * needs the same change in the table before the program builds.
 */
#include "explain/model/hint_kind.h"

namespace explain {

namespace {

// The kind is kept beside its key only so that in_order() can compare it with the row's place; the
// lookup does not read it.
struct KindKey {
    HintKind kind;
    const char* key;
};

// In the order of HintKind.
constexpr KindKey kKeys[] = {
    {HintKind::kBlankLine, "blank_line"},
    {HintKind::kCommentLine, "comment_line"},
    {HintKind::kCrCrLf, "cr_cr_lf"},
    {HintKind::kDimensionForm, "dimension_form"},
    {HintKind::kDimensionsFromRows, "dimensions_from_rows"},
    {HintKind::kEmptySkippedLine, "empty_skipped_line"},
    {HintKind::kEndOfFileMark, "end_of_file_mark"},
    {HintKind::kFileEndsEarly, "file_ends_early"},
    {HintKind::kFileEndsInBlock, "file_ends_in_block"},
    {HintKind::kFlagAfterWhiteSpace, "flag_after_white_space"},
    {HintKind::kFlagValue, "flag_value"},
    {HintKind::kHeightTooLarge, "height_too_large"},
    {HintKind::kHeightTooSmall, "height_too_small"},
    {HintKind::kHexsideControl, "hexside_control"},
    {HintKind::kLineInPieces, "line_in_pieces"},
    {HintKind::kLoneCr, "lone_cr"},
    {HintKind::kMapIsFolder, "map_is_folder"},
    {HintKind::kMapMisnamed, "map_misnamed"},
    {HintKind::kMissingHeader, "missing_header"},
    {HintKind::kMissingLineEnd, "missing_line_end"},
    {HintKind::kMissingSkippedLine, "missing_skipped_line"},
    {HintKind::kNoMapFile, "no_map_file"},
    {HintKind::kNonAscii, "non_ascii"},
    {HintKind::kNotPlainText, "not_plain_text"},
    {HintKind::kNul, "nul"},
    {HintKind::kNulOrCr, "nul_or_cr"},
    {HintKind::kNumberMissing, "number_missing"},
    {HintKind::kOddCharactersLeftOut, "odd_characters_left_out"},
    {HintKind::kReadError, "read_error"},
    {HintKind::kReturnCode255, "return_code_255"},
    {HintKind::kRowLonger, "row_longer"},
    {HintKind::kRowShorter, "row_shorter"},
    {HintKind::kRowTooWide, "row_too_wide"},
    {HintKind::kSumMinusOne, "sum_minus_one"},
    {HintKind::kTerrainControl, "terrain_control"},
    {HintKind::kTerrainDigit, "terrain_digit"},
    {HintKind::kTerrainNonAscii, "terrain_non_ascii"},
    {HintKind::kTerrainOther, "terrain_other"},
    {HintKind::kTerrainUpperCase, "terrain_upper_case"},
    {HintKind::kTextAfterDimensions, "text_after_dimensions"},
    {HintKind::kTextAfterMap, "text_after_map"},
    {HintKind::kTrailingBlank, "trailing_blank"},
    {HintKind::kTrimmedBlanks, "trimmed_blanks"},
    {HintKind::kTwoLineHeader, "two_line_header"},
    {HintKind::kUtf16, "utf16"},
    {HintKind::kWidthFromRows, "width_from_rows"},
    {HintKind::kWidthHeightSwapped, "width_height_swapped"},
    {HintKind::kWidthNegative, "width_negative"},
    {HintKind::kWidthTooLarge, "width_too_large"},
    {HintKind::kWrapped, "wrapped"},
};

// The array takes its length from its rows, so a forgotten row makes it shorter and is caught
// here. The expected count comes from kWrapped, which must stay the last kind.
static_assert(sizeof kKeys / sizeof kKeys[0] == kHintKindCount, "one key for each kind");

// kCrCrLf has the value 2, so its row must be kKeys[2]. Were it swapped with the row before, the
// loop would find the value 2 at i = 1 and return false.
constexpr bool in_order() {
    for (std::size_t i = 0; i < kHintKindCount; ++i)
        if (static_cast<std::size_t>(kKeys[i].kind) != i) return false;
    return true;
}
static_assert(in_order(), "the keys in the order of HintKind");

}  // namespace

// The index is not checked, so the kind must be one of the enum's own values. The key is a string
// literal: it lasts for the whole run and is not to be freed.
const char* hint_key(HintKind kind) {
    return kKeys[static_cast<std::size_t>(kind)].key;
}

}  // namespace explain
