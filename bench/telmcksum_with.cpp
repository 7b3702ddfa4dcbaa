// telmcksum-with FORM: the tool with its row work in the named form (avx2,
// ssse3, sse2 or plain) instead of the widest the CPU has, so that the
// benchmark can time each.
#include <cstdio>
#include <cstring>

#include "rows/rows.h"

int telmcksum_main();

int main(int argc, char** argv) {
    for (const rows::RowForm* const* form = rows::row_forms(); *form; ++form) {
        if (argc == 2 && std::strcmp((*form)->name, argv[1]) == 0) {
            rows::use_row_form(**form);
            return telmcksum_main();
        }
    }
    std::fprintf(stderr, "usage: telmcksum-with FORM, a form that this CPU runs:");
    for (const rows::RowForm* const* form = rows::row_forms(); *form; ++form)
        std::fprintf(stderr, " %s", (*form)->name);
    std::fprintf(stderr, "\n");
    return 2;
}
