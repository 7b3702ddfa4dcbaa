// The kinds of hint and warning: names that scripts and the man page rely
// on, each written once, here.
#pragma once

#include <cstddef>

namespace explain {

enum class HintKind {
    kBlankLine,
    kCommentLine,
    kCrCrLf,
    kDimensionForm,
    kDimensionsFromRows,
    kEmptySkippedLine,
    kEndOfFileMark,
    kFileEndsEarly,
    kFileEndsInBlock,
    kFlagAfterWhiteSpace,
    kFlagValue,
    kHeightTooLarge,
    kHeightTooSmall,
    kHexsideControl,
    kLineInPieces,
    kLoneCr,
    kMapIsFolder,
    kMapMisnamed,
    kMissingHeader,
    kMissingLineEnd,
    kMissingSkippedLine,
    kNoMapFile,
    kNonAscii,
    kNotPlainText,
    kNul,
    kNulOrCr,
    kNumberMissing,
    kOddCharactersLeftOut,
    kReadError,
    kReturnCode255,
    kRowLonger,
    kRowShorter,
    kRowTooWide,
    kSumMinusOne,
    kTerrainControl,
    kTerrainDigit,
    kTerrainNonAscii,
    kTerrainOther,
    kTerrainUpperCase,
    kTextAfterDimensions,
    kTextAfterMap,
    kTrailingBlank,
    kTrimmedBlanks,
    kTwoLineHeader,
    kUtf16,
    kWidthFromRows,
    kWidthHeightSwapped,
    kWidthNegative,
    kWidthTooLarge,
    kWrapped,
};

constexpr std::size_t kHintKindCount = static_cast<std::size_t>(HintKind::kWrapped) + 1;

// The name a kind has in the JSON and the man page: "lone_cr".
const char* hint_key(HintKind kind);

}  // namespace explain
