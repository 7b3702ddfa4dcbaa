// The row work in 16-byte NEON vectors, which every AArch64 CPU has: the
// least byte across a vector in one instruction, and the terrain weights of
// the columns 0x6_ and 0x7_ in one 32-byte table lookup, where an index out
// of range gives 0.
#include <arm_neon.h>

#include "rows/vector.h"

namespace rows {

namespace {

struct Neon {
    using Vector = uint8x16_t;
    static constexpr int32_t kLanes = 16;

    static Vector zero() { return vdupq_n_u8(0); }
    static Vector load(const unsigned char* bytes) { return vld1q_u8(bytes); }
    static Vector either(Vector a, Vector b) { return vorrq_u8(a, b); }
    static Vector both(Vector a, Vector b) { return vandq_u8(a, b); }
    // The sums are kept as two 64-bit lanes.
    static Vector add(Vector a, Vector b) {
        return vreinterpretq_u8_u64(vaddq_u64(vreinterpretq_u64_u8(a), vreinterpretq_u64_u8(b)));
    }
    static bool any(Vector v) { return vmaxvq_u8(v) != 0; }
    static Vector ones() { return vdupq_n_u8(0xFF); }
    static Vector flip(Vector v) { return vmvnq_u8(v); }
    static Vector least(Vector a, Vector b) { return vminq_u8(a, b); }
    static Vector splat(unsigned char byte) { return vdupq_n_u8(byte); }
    static Vector equal(Vector a, Vector b) { return vceqq_u8(a, b); }
    static bool any_at_most_mark(Vector least) { return vminvq_u8(least) <= kEndOfFileMark; }
    // NUL, LF, CR or the end-of-file mark.
    static Vector stops_or_mark(Vector bytes) {
        return vorrq_u8(
            vorrq_u8(vceqq_u8(bytes, vdupq_n_u8(0)), vceqq_u8(bytes, vdupq_n_u8(kEndOfFileMark))),
            vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('\n')), vceqq_u8(bytes, vdupq_n_u8('\r'))));
    }
    // All ones in the first `count` bytes.
    static Vector first_bytes(int32_t count) {
        static constexpr uint8_t kIndex[16] = {0, 1, 2,  3,  4,  5,  6,  7,
                                               8, 9, 10, 11, 12, 13, 14, 15};
        return vcltq_u8(vld1q_u8(kIndex), vdupq_n_u8(static_cast<uint8_t>(count)));
    }
    // Sums the bytes into the two 64-bit lanes of `sums`.
    static Vector add_byte_sum(Vector sums, Vector bytes) {
        const uint32x4_t quads = vpaddlq_u16(vpaddlq_u8(bytes));
        return vreinterpretq_u8_u64(vpadalq_u32(vreinterpretq_u64_u8(sums), quads));
    }
    static uint32_t low_32_bits_of_sum(Vector sums) {
        const uint64x2_t lanes = vreinterpretq_u64_u8(sums);
        return static_cast<uint32_t>(vgetq_lane_u64(lanes, 0)) +
               static_cast<uint32_t>(vgetq_lane_u64(lanes, 1));
    }
    template <RowKind kKind>
    static Vector values(Vector bytes) {
        if constexpr (kKind == RowKind::kHexside) return veorq_u8(bytes, vdupq_n_u8(0x80));
        static constexpr NibbleTable k6 = weights_of_column(6), k7 = weights_of_column(7);
        const uint8x16x2_t table = {{vld1q_u8(k6.of), vld1q_u8(k7.of)}};
        const Vector letters = vqtbl2q_u8(table, vsubq_u8(bytes, vdupq_n_u8(0x60)));
        const Vector blank = vandq_u8(vceqq_u8(bytes, vdupq_n_u8(' ')), vdupq_n_u8(kBlankWeight));
        return vorrq_u8(letters, blank);
    }
};

}  // namespace

extern const RowForm kNeonRows = {"neon", take_plain_rows<Neon>};

}  // namespace rows
