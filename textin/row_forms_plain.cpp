// The row work of a build without vectors: the DOS program, and hosts that
// are not x86-64.
#include "textin/rows.h"

namespace textin {

namespace {
const RowForm* const kForms[] = {&kPlainRows, nullptr};
}  // namespace

const RowForm* const* row_forms() {
    return kForms;
}

}  // namespace textin
