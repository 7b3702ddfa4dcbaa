#include "textin/map_stream.h"

namespace textin {

// The platform's own string scan is the fast one: on the host a vector
// loop, on DOS one string instruction.
unsigned strlen(const char* text) {
    return static_cast<unsigned>(__builtin_strlen(text));
}

}  // namespace textin
