// telmcksum_with FORM: the tool with its row work in the named form (avx2,
// ssse3, sse2, neon or plain) instead of the widest the CPU has, so that
// the benchmark can time each. telmcksum_with --list prints the forms that
// this CPU runs, one a line, widest first.
#include <cstdio>
#include <cstring>

#include "rows/rows.h"

int telmcksum_main();

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const rows::RowForm* const* form = rows::row_forms(); *form; ++form)
            std::printf("%s\n", (*form)->name);
        return 0;
    }
    for (const rows::RowForm* const* form = rows::row_forms(); *form; ++form) {
        if (argc == 2 && std::strcmp((*form)->name, argv[1]) == 0) {
            rows::use_row_form(**form);
            return telmcksum_main();
        }
    }
    std::fprintf(stderr, "usage: telmcksum_with FORM, a form that this CPU runs:");
    for (const rows::RowForm* const* form = rows::row_forms(); *form; ++form)
        std::fprintf(stderr, " %s", (*form)->name);
    std::fprintf(stderr, "\n       telmcksum_with --list\n");
    return 2;
}
