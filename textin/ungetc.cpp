/*
 * Pushes back one byte; kEndOfInput is refused.
 */
#include "textin/map_stream.h"

namespace textin {

int ungetc(int c, MapStream* stream) {
    return stream->unget_char(c);
}

}  // namespace textin
