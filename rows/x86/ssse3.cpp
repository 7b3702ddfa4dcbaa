// The row work in 16-byte vectors with SSSE3's byte shuffle: a terrain
// weight in two table lookups on the low nibble.
// Compiled with -mssse3, and run only where the CPU has
// it (see forms.cpp).
#include <tmmintrin.h>

#include "rows/x86/sse2.h"

namespace rows {

namespace {

struct Ssse3 : Sse2 {
    static __m128i table(const NibbleTable& table) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.of));
    }
    // The bytes of column 0xN_ go to 0x70-0x7F, keeping their low nibble;
    // every other byte saturates at 0x80 or above, which shuffles to 0.
    static Vector column(Vector bytes, unsigned column) {
        return _mm_adds_epu8(_mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(column << 4))),
                             _mm_set1_epi8(0x70));
    }
    template <RowKind kKind>
    static Vector values(Vector bytes) {
        if constexpr (kKind == RowKind::kHexside) return Sse2::values<kKind>(bytes);
        static constexpr NibbleTable k6 = weights_of_column(6), k7 = weights_of_column(7);
        const __m128i blank =
            _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), _mm_set1_epi8(kBlankWeight));
        return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(table(k6), column(bytes, 6)),
                                         _mm_shuffle_epi8(table(k7), column(bytes, 7))),
                            blank);
    }
};

}  // namespace

extern const RowForm kSsse3Rows = {"ssse3", take_plain_rows<Ssse3>};

}  // namespace rows
