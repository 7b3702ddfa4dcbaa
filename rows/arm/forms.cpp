// The AArch64 forms: NEON is part of the architecture, so no CPU test.
#include "rows/rows.h"

namespace rows {

extern const RowForm kNeonRows;

unsigned vector_forms(const RowForm** forms, unsigned room) {
    if (room == 0) return 0;
    forms[0] = &kNeonRows;
    return 1;
}

}  // namespace rows
