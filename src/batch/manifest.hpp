// The manifest of a batch: one JSON object a line, one line a document,
// appended as each document is finished. A line is written with one write()
// so that a crash leaves whole lines; a reader skips a torn last line (that
// document is simply done again).
//
// {"source":"a/LETTER.DOC","status":"done","outputs":["a/LETTER.DOC.pdf"],
//  "error":0,"message":"","sheets":2,"bytes":20480,"ms":12}
//
// Texts are written as UTF-8 with JSON escapes. A path byte that is not part
// of valid UTF-8 is written as \u0080..\u00ff and read back as that byte, so
// every file name survives the round trip.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::batch {

enum class Status { Done, Failed };

struct ManifestLine {
    std::string source;                // relative path of the document
    Status status = Status::Done;
    std::vector<std::string> outputs;  // relative paths under the output folder
    int error = 0;                     // the run-time error number, 0 when none
    std::string message;               // why it failed; empty when done
    int sheets = 0;
    long bytes = 0;                    // of all outputs together
    long ms = 0;                       // time taken
};

std::string to_json(const ManifestLine& line);  // without the line end
std::optional<ManifestLine> parse_manifest_line(std::string_view text);

// The file name of the manifest of a run: manifest.jsonl, or for shard K of
// N manifest-K-of-N.jsonl (shards on many machines share the output folder).
std::string manifest_name(unsigned shard_index, unsigned shard_count);
bool is_shard_manifest_name(std::string_view file_name);

// The lines of a manifest file, last line for a source winning; a missing
// file is empty, unreadable lines are skipped.
std::map<std::string, ManifestLine> read_manifest(const std::filesystem::path& file);

// A manifest being written: created (replacing any old one, safely) with the
// lines kept from before, then appended to line by line.
class ManifestWriter {
public:
    ManifestWriter(const std::filesystem::path& file, const std::vector<ManifestLine>& kept);
    ~ManifestWriter();
    ManifestWriter(const ManifestWriter&) = delete;
    ManifestWriter& operator=(const ManifestWriter&) = delete;
    void append(const ManifestLine& line);

private:
    std::filesystem::path file_;
    int fd_ = -1;
};

// Writes `lines` sorted by source as a whole manifest, safely.
void write_manifest(const std::filesystem::path& file, std::vector<ManifestLine> lines);

}  // namespace tv::batch
