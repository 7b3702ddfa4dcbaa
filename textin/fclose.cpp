/*
 * Closes the stream, which frees the single stream for another open.
 */
#include "textin/map_stream.h"

namespace textin {

int fclose(MapStream* stream) {
    return stream->close();
}

}  // namespace textin
