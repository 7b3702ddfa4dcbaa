// The AArch64 forms: NEON is part of the architecture, so no CPU test.
#include "rows/rows.h"

namespace rows {

extern const RowForm kNeonRows;

unsigned vector_forms(const RowForm** forms, unsigned room) {
    return only_vector_form(kNeonRows, forms, room);
}

}  // namespace rows
