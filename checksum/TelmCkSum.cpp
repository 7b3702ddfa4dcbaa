// The checksum driver and the map checksum.
#include "checksum/TelmCkSum.h"

#include <stdint.h>

#include "textin/map_stream.h"
#include "textout/output_stream.h"

namespace {

// Hides the base's failure() rather than overriding it: calculate() is a template on the
// observer's type, so no virtual call is needed. The other calls stay the empty ones.
struct ToolObserver : QuietObserver {
    void failure(Message message) {
        textout::fprintf(&textout::standard_error, message_text(message));
    }
};

}  // namespace

int32_t calculate(textin::MapStream* map) {
    ToolObserver observer;
    return calculate(map, observer);
}

int main() {
    textout::printf("Corvanth Telm Series MAIN.MAP Checksum Generator v1.1\n");
    textout::printf("Copyright (c) the telmcksum authors.\n");
    textout::printf("Free to use, copy and change; no warranty.\n\n");

    textin::MapStream* map = textin::fopen("main.map", "r");
    if (map == nullptr) {
        textout::fprintf(&textout::standard_error, message_text(Message::kCantFind));
        return map_checksum::kFailure;
    }
    int32_t checksum = calculate(map);
    // For a failure the observer has already written the message. A sum that wraps to exactly -1
    // looks the same here and prints nothing.
    if (checksum != map_checksum::kFailure) textout::printf("Checksum:  %d\n", checksum);
    textin::fclose(map);
    return checksum;
}
