// check_documents FILE...: whether each SVG (.svg) and JSON (any other
// name) file is well formed (see document_check.h); the first fault of
// each that is not, and exit status 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/unit/document_check.h"

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        std::ifstream file(name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        if (!file.good() && !file.eof()) {
            std::fprintf(stderr, "%s: cannot be read\n", name.c_str());
            status = 2;
            continue;
        }
        const bool svg = name.size() >= 4 && name.compare(name.size() - 4, 4, ".svg") == 0;
        const std::string fault =
            svg ? document_check::xml_fault(text) : document_check::json_fault(text);
        if (!fault.empty()) {
            std::printf("%s: %s\n", name.c_str(), fault.c_str());
            if (status == 0) status = 1;
        }
    }
    return status;
}
