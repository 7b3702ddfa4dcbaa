// The row work in 16-byte vectors with SSE2 alone.
#include "textin/rows_sse2.h"

namespace textin {

extern const RowForm kSse2Rows = {"sse2", take_plain_rows<Sse2>};

}  // namespace textin
