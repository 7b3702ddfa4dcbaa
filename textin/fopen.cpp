#include "textin/map_stream.h"

namespace textin {

namespace {
// One map stream per run, held in the program image (its read block
// included): the layers above the platform take nothing from a heap.
MapStream the_map_stream;
}  // namespace

// Only plain reading is offered: the stream is always in text mode.
MapStream* fopen(const char* name, const char* mode) {
    if (mode[0] != 'r' || mode[1] != '\0') return nullptr;
    return open_map(nullptr, name);
}

namespace {
MapStream* open_with(platform::Handle (*open_file)(const char*, const char*), const char* folder,
                     const char* name) {
    if (the_map_stream.is_open() || !the_map_stream.open(open_file(folder, name))) return nullptr;
    return &the_map_stream;
}
}  // namespace

MapStream* open_map(const char* folder, const char* name) {
    return open_with(platform::open_for_reading, folder, name);
}

MapStream* open_map_exactly(const char* folder, const char* name) {
    return open_with(platform::open_exactly, folder, name);
}

MapStream* open_map_handle(platform::Handle handle) {
    if (the_map_stream.is_open() || !the_map_stream.open(handle)) return nullptr;
    return &the_map_stream;
}

MapStream* open_map_bytes(const unsigned char* bytes, uint64_t size) {
    if (the_map_stream.is_open() || !the_map_stream.open_bytes(bytes, size)) return nullptr;
    return &the_map_stream;
}

}  // namespace textin
