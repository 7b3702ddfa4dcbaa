// The row work in WebAssembly's 128-bit vectors (simd128): the terrain
// weights of the columns 0x6_ and 0x7_ in two byte swizzles, where an index
// out of range gives 0, and the byte sums by pairwise widening adds.
// Compiled with -msimd128, in a module of its own (see web/CMakeLists.txt).
#include <wasm_simd128.h>

#include "rows/vector.h"

namespace rows {

namespace {

constexpr int32_t kSimd128Lanes = 16;

// A row's sum is kept in 16-bit lanes: each takes two bytes of each of the
// row's chunks. The total of the rows is kept in 32-bit lanes, which wrap
// as the checksum does.
static_assert((kMaxRowWidth / kSimd128Lanes + 1) * 2 * 255 <= 0xFFFF, "a row's sum fits");

struct Simd128 {
    using Vector = v128_t;
    static constexpr int32_t kLanes = kSimd128Lanes;

    static Vector zero() { return wasm_i8x16_splat(0); }
    static Vector load(const unsigned char* bytes) { return wasm_v128_load(bytes); }
    static Vector either(Vector a, Vector b) { return wasm_v128_or(a, b); }
    static Vector both(Vector a, Vector b) { return wasm_v128_and(a, b); }
    // Adds a row's sum to the total.
    static Vector add(Vector total, Vector row_sum) {
        return wasm_i32x4_add(total, wasm_u32x4_extadd_pairwise_u16x8(row_sum));
    }
    static bool any(Vector v) { return wasm_v128_any_true(v); }
    static Vector ones() { return wasm_i8x16_splat(-1); }
    static Vector flip(Vector v) { return wasm_v128_not(v); }
    static Vector least(Vector a, Vector b) { return wasm_u8x16_min(a, b); }
    static Vector splat(unsigned char byte) { return wasm_u8x16_splat(byte); }
    static Vector equal(Vector a, Vector b) { return wasm_i8x16_eq(a, b); }
    static bool any_at_most_mark(Vector least) {
        return wasm_v128_any_true(wasm_u8x16_le(least, wasm_u8x16_splat(kEndOfFileMark)));
    }
    // NUL, LF, CR or the end-of-file mark.
    static Vector stops_or_mark(Vector bytes) {
        return wasm_v128_or(wasm_v128_or(wasm_i8x16_eq(bytes, wasm_u8x16_splat(0)),
                                         wasm_i8x16_eq(bytes, wasm_u8x16_splat(kEndOfFileMark))),
                            wasm_v128_or(wasm_i8x16_eq(bytes, wasm_u8x16_splat('\n')),
                                         wasm_i8x16_eq(bytes, wasm_u8x16_splat('\r'))));
    }
    // All ones in the first `count` bytes.
    static Vector first_bytes(int32_t count) {
        const Vector index = wasm_u8x16_make(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        return wasm_u8x16_lt(index, wasm_u8x16_splat(static_cast<uint8_t>(count)));
    }
    // Sums the bytes into the row's 16-bit lanes.
    static Vector add_byte_sum(Vector sums, Vector bytes) {
        return wasm_i16x8_add(sums, wasm_u16x8_extadd_pairwise_u8x16(bytes));
    }
    static uint32_t low_32_bits_of_sum(Vector total) {
        return static_cast<uint32_t>(wasm_i32x4_extract_lane(total, 0)) +
               static_cast<uint32_t>(wasm_i32x4_extract_lane(total, 1)) +
               static_cast<uint32_t>(wasm_i32x4_extract_lane(total, 2)) +
               static_cast<uint32_t>(wasm_i32x4_extract_lane(total, 3));
    }
    template <RowKind kKind>
    static Vector values(Vector bytes) {
        if constexpr (kKind == RowKind::kHexside)
            return wasm_v128_xor(bytes, wasm_u8x16_splat(0x80));
        static constexpr NibbleTable k6 = weights_of_column(6), k7 = weights_of_column(7);
        const Vector letters =
            wasm_v128_or(wasm_i8x16_swizzle(wasm_v128_load(k6.of),
                                            wasm_i8x16_sub(bytes, wasm_u8x16_splat(0x60))),
                         wasm_i8x16_swizzle(wasm_v128_load(k7.of),
                                            wasm_i8x16_sub(bytes, wasm_u8x16_splat(0x70))));
        const Vector blank = wasm_v128_and(wasm_i8x16_eq(bytes, wasm_u8x16_splat(' ')),
                                           wasm_u8x16_splat(kBlankWeight));
        return wasm_v128_or(letters, blank);
    }
};

}  // namespace

extern const RowForm kSimd128Rows = {"simd128", take_plain_rows<Simd128>};

}  // namespace rows
