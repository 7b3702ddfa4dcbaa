#include "platform/builtins.h"
#include "textin/map_stream.h"

namespace textin {

// The platform's own string scan is the fast one: on the host a vector
// loop, on DOS one string instruction.
unsigned strlen(const char* text) {
    return static_cast<unsigned>(builtins::string_length(text));
}

}  // namespace textin
