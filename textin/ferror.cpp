/*
 * Reports the stream's failure flag, which stays set until a reopen.
 */
#include "textin/map_stream.h"

namespace textin {

int ferror(MapStream* stream) {
    return stream->read_failed() ? 1 : 0;
}

}  // namespace textin
