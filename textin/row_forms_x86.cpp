// The row work of an x86-64 host: the widest vectors that the CPU has, and
// the narrower forms and the plain loops to compare them with. This file is
// compiled for every x86-64 CPU, so that the test itself runs anywhere.
#include "platform/builtins_x86.h"
#include "textin/rows.h"

namespace textin {

extern const RowForm kAvx2Rows;
extern const RowForm kSsse3Rows;
extern const RowForm kSse2Rows;

namespace {
const RowForm* runnable[5] = {};
}  // namespace

const RowForm* const* row_forms() {
    if (runnable[0] == nullptr) {
        unsigned count = 0;
        if (builtins::cpu_has_avx2()) runnable[count++] = &kAvx2Rows;
        if (builtins::cpu_has_ssse3()) runnable[count++] = &kSsse3Rows;
        runnable[count++] = &kSse2Rows;
        runnable[count] = &kPlainRows;
    }
    return runnable;
}

}  // namespace textin
