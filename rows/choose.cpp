// The one chooser of the row work. Each instruction set's folder tells
// which of its forms this CPU runs (see vector_forms); the chooser puts the
// plain loops after them and keeps the choice.
#include "rows/rows.h"

namespace rows {

namespace {

// The vector forms, at most this many, then the plain loops and null.
constexpr unsigned kMostVectorForms = 4;
const RowForm* forms[kMostVectorForms + 2] = {};
const RowForm* chosen = nullptr;

}  // namespace

const RowForm* const* row_forms() {
    if (forms[0] == nullptr) {
        const unsigned count = vector_forms(forms, kMostVectorForms);
        forms[count] = &kPlainRows;
    }
    return forms;
}

const RowForm& row_form() {
    if (chosen == nullptr) chosen = row_forms()[0];
    return *chosen;
}

void use_row_form(const RowForm& form) {
    chosen = &form;
}

}  // namespace rows
