// The picture's two formats as writers: the SVG, and what each of its
// hexagons holds. Each is a document of its own for one map.
#include <ostream>

#include "explain/reports/file_buffer.h"
#include "explain/reports/formats.h"
#include "explain/reports/reports.h"

namespace explain {

namespace {

template <void (*draw)(std::ostream&, const Report&, const PictureData&)>
class PictureWriter : public Writer {
  public:
    void map(std::FILE* out, const Explained& map) override {
        if (!map.picture) return;
        FileBuffer buffer(out);
        std::ostream stream(&buffer);
        draw(stream, map.report, *map.picture);
    }
};

}  // namespace

std::unique_ptr<Writer> make_svg_writer() {
    return std::make_unique<PictureWriter<write_svg>>();
}

std::unique_ptr<Writer> make_cells_writer() {
    return std::make_unique<PictureWriter<write_cells>>();
}

}  // namespace explain
