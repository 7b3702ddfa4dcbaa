// The row work in 16-byte vectors with SSE2 alone.
#include "rows/x86/sse2.h"

namespace rows {

extern const RowForm kSse2Rows = {"sse2", take_plain_rows<Sse2>};

}  // namespace rows
