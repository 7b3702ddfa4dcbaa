// The x86 forms that this CPU runs, widest first. This file is compiled for
// the baseline CPU of the target, so that the test itself runs anywhere;
// SSE2 is tested too, since a 32-bit x86 CPU may lack it.
#include "platform/builtins_x86.h"
#include "rows/rows.h"

namespace rows {

extern const RowForm kAvx2Rows;
extern const RowForm kSsse3Rows;
extern const RowForm kSse2Rows;

unsigned vector_forms(const RowForm** forms, unsigned room) {
    unsigned count = 0;
    if (count < room && builtins::cpu_has_avx2()) forms[count++] = &kAvx2Rows;
    if (count < room && builtins::cpu_has_ssse3()) forms[count++] = &kSsse3Rows;
    if (count < room && builtins::cpu_has_sse2()) forms[count++] = &kSse2Rows;
    return count;
}

}  // namespace rows
