// explain_hint_kinds: the companion's hint kinds, one a line, as the JSON
// names them; the tests compare the list with the man page and the
// package's declarations.
#include <cstdio>

#include "explain/model/hint_kind.h"

int main() {
    for (std::size_t i = 0; i < explain::kHintKindCount; ++i)
        std::puts(explain::hint_key(static_cast<explain::HintKind>(i)));
    return 0;
}
