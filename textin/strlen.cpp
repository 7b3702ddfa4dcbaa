#include "textin/map_stream.h"

namespace textin {

unsigned strlen(const char* text) {
    unsigned length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

}  // namespace textin
