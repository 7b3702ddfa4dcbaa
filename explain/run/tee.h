// Two observers of one run of the checksum, as one.
#pragma once

#include <cstdint>

#include "checksum/TelmCkSum.h"
#include "textin/map_stream.h"

namespace explain {

// Tells a run to two observers, the first first.
template <class First, class Second>
struct Tee {
    // One observer that says false makes the pair say false. A Tee has every member it calls on
    // its observers, so it can itself be one of the two, and three are then joined by the same
    // rule.
    static constexpr bool kTakesPlainRows = First::kTakesPlainRows && Second::kTakesPlainRows;
    // Held by reference: what the observers gather stays in the caller's objects, which must
    // outlive the Tee.
    First& first;
    Second& second;

    // Both get the same pointer and facts, uncopied. The first has returned before the second is
    // called, so the second may rely on what the first recorded of this event, never the reverse.
    void line(MapPart section, int32_t layer, uint32_t row, const char* text,
              const textin::LineFacts& facts) {
        first.line(section, layer, row, text, facts);
        second.line(section, layer, row, text, facts);
    }
    void scan(MapPart section, int32_t layer, int result, int32_t one, int32_t two) {
        first.scan(section, layer, result, one, two);
        second.scan(section, layer, result, one, two);
    }
    void dimensions(int32_t width, int32_t height) {
        first.dimensions(width, height);
        second.dimensions(width, height);
    }
    void row(MapPart section, int32_t layer, uint32_t row, uint32_t added) {
        first.row(section, layer, row, added);
        second.row(section, layer, row, added);
    }
    // The parameter hides the method's name here, but the calls below look the name up in each
    // observer.
    void layer(int32_t layer, bool present) {
        first.layer(layer, present);
        second.layer(layer, present);
    }
    void block(MapPart section, int32_t layer, uint32_t added) {
        first.block(section, layer, added);
        second.block(section, layer, added);
    }
    // Whatever a handler returns is dropped, so the first cannot keep a failure from the second by
    // its result.
    void failure(Message message) {
        first.failure(message);
        second.failure(message);
    }
};

}  // namespace explain
