// Hosts without a file of memory: the language server writes its copy of a
// buffer to a private folder instead.
#include "explain/host/host.h"

namespace explain::host {

platform::Handle handle_of_bytes(std::string_view) {
    return platform::kInvalidHandle;
}

}  // namespace explain::host
