// The WebAssembly forms. A module either has simd128 or it does not: the
// host takes this build only where the engine validates it, and the build
// without vectors elsewhere (rows/no_vectors.cpp), so no test here.
#include "rows/rows.h"

namespace rows {

extern const RowForm kSimd128Rows;

unsigned vector_forms(const RowForm** forms, unsigned room) {
    return only_vector_form(kSimd128Rows, forms, room);
}

}  // namespace rows
