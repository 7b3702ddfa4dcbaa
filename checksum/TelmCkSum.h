// The map checksum and the driver that prints it.
#pragma once

#include <stdint.h>

#include "textin/map_stream.h"

// Reads MAIN.MAP once through `map` and returns its checksum, or -1 after
// writing one message on standard error. The stream stays open.
int32_t calculate(textin::MapStream* map);
