// A build without vector forms: the DOS program, and CPUs that have no form
// of their own.
#include "rows/rows.h"

namespace rows {

unsigned vector_forms(const RowForm** /*forms*/, unsigned /*room*/) {
    return 0;
}

}  // namespace rows
