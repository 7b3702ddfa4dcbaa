#include "explain/driver/explain_map.h"

#include "explain/diagnosis/diagnose.h"
#include "explain/diagnosis/diagnosis.h"
#include "explain/diagnosis/not_found.h"
#include "explain/host/host.h"
#include "explain/picture/keeper.h"
#include "explain/run/reading.h"
#include "textin/map_stream.h"

namespace explain {

namespace {

// The one map stream is closed however the explaining ends, so that the
// next map can be opened.
struct OpenMap {
    textin::MapStream* stream;
    ~OpenMap() {
        if (stream != nullptr) textin::fclose(stream);
    }
};

// The name that the platform opened, in the folder as given.
std::string opened_in(const char* folder, const char* name) {
    if (folder == nullptr) return name;
    return host::name_of(host::path_of(folder) / host::path_of(name));
}

// The run, its diagnosis, then the reading on, which changes neither the
// verdict nor the first failure.
void explain_open(textin::MapStream* stream, uint64_t most_cells, Explained& explained) {
    const OpenMap map = {stream};
    Report& report = explained.report;
    report.found = true;
    Reading reading(map.stream, report);
    // The keeper looks at the record's last read, which the recorder has
    // made by the time the keeper is told of it.
    std::optional<PictureKeeper> keeper;
    if (most_cells != 0) keeper.emplace(reading.record(), most_cells);
    const int32_t result = reading.run(keeper ? &*keeper : nullptr);
    diagnose(reading.record(), result, report);
    reading.read_on([&] { return Diagnosis(reading.record(), report).describe_failure(); });
    // Rows measured against a W taken from the rows are not told as
    // trimmed: the W they fail by is a guess already.
    if (!reading.record().written_width) Diagnosis(reading.record(), report).trimmed_rows_hints();
    // Where the reading on took W from the rows, that is the first hint.
    if (const std::optional<int32_t> written = reading.record().written_width;
        written && report.failure)
        report.failure->hints.insert(
            report.failure->hints.begin(),
            Diagnosis(reading.record(), report)
                .width_from_rows_hint(*written, report.more_failures.empty()));
    if (keeper) explained.picture = keeper->finish();
}

}  // namespace

Explained explain_map(const std::string& path, const MapSource& source, uint64_t most_cells) {
    Explained explained;
    Report& report = explained.report;
    // A map that cannot be read is drawn too: as an empty picture.
    if (most_cells != 0) explained.picture.emplace();
    report.path = path;
    textin::MapStream* stream = source.exact ? textin::open_map_exactly(source.folder, source.name)
                                             : textin::open_map(source.folder, source.name);
    if (stream == nullptr) {
        report.message = message_of(Message::kCantFind);
        report.not_found_hints = not_found_hints(source.folder, !source.exact);
        return explained;
    }
    report.map_file = source.exact ? path : opened_in(source.folder, platform::opened_name());
    platform::FileIdentity identity;
    if (stream->identify(&identity)) report.map_identity = identity;
    explain_open(stream, most_cells, explained);
    return explained;
}

Explained explain_bytes(const std::string& path, std::string_view bytes, uint64_t most_cells) {
    Explained explained;
    if (most_cells != 0) explained.picture.emplace();
    explained.report.path = path;
    explained.report.map_file = path;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    textin::MapStream* stream = textin::open_map_bytes(data, bytes.size());
    // Only while another map is being read, which one thread never does.
    if (stream == nullptr) {
        explained.report.message = message_of(Message::kCantFind);
        return explained;
    }
    explain_open(stream, most_cells, explained);
    return explained;
}

}  // namespace explain
