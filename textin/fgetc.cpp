/*
 * Reads one character, dropping a CR for the byte after it.
 */
#include "textin/map_stream.h"

namespace textin {

int fgetc(MapStream* stream) {
    return stream->get_char();
}

}  // namespace textin
