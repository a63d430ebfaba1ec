/*
 * Prints the header figures of a data file and, when the file is sound, a summary of its tables.
 * The text form is written in two steps around the damage test in infoCommand, so a damaged file
 * still shows its header; the JSON form makes that decision inside writeJson, because one document
 * must be closed properly either way. The numbers are taken from the header, the integrity report
 * and the stored count records; the data records themselves are not counted.
 */
#include <filesystem>
#include <optional>
#include <vector>

#include "store/key/table_records.h"
#include "tools/vstore/commands.h"
#include "tools/vstore/data_file.h"
#include "tools/vstore/field_text.h"
#include "tools/vstore/table_catalog.h"

namespace vellico::tools::vstore {
namespace {

void writeHeader(const DataFile& file, std::ostream& out) {
  const store::FileHeader& h = file.header;
  std::error_code ignored;
  const auto size = std::filesystem::file_size(file.path, ignored);
  out << "file " << file.path << "\n";
  // On failure file_size returns the largest value of its type, so 0 is printed instead. The size
  // is asked for after the file was read and may already differ if another program is writing to
  // it.
  out << "size " << (ignored ? 0 : size) << "\n";
  if (file.integrity.newFile) {
    out << "new empty file\n";
    // For a new file none of the header figures below are printed.
    return;
  }
  out << "last record number " << store::readNumber(h.lastRecordNumber) << "\n";
  out << "change count " << h.changeCount << "\n";
  out << "root page " << h.rootPage << "\n";
  out << "data end " << h.dataEnd() << "\n";
  if (h.logPending()) {
    out << "log pending " << h.logStart << ".." << h.logEnd << "\n";
  } else {
    out << "log closed at " << h.logStart << "\n";
  }
  // Classes count from 1 up to and including kSizeClasses; element 0 of the block arrays is not
  // looked at.
  for (int c = 1; c <= store::kSizeClasses; ++c) {
    const std::int32_t start = h.blockStart[static_cast<std::size_t>(c)];
    const std::int32_t end = h.blockEnd[static_cast<std::size_t>(c)];
    // An empty range means the class has no pages, and its line is left out.
    if (end <= start) continue;
    // The end page is exclusive, and a slot of class c takes c pages: pages 10..22 in class 3 are
    // 12 pages and so 4 slots.
    out << "size class " << c << " slot bytes " << c * store::kPageUnit << " pages " << start
        << ".." << end << " slots " << (end - start) / c << "\n";
  }
}

// The key counts of a table line: one per key of its definition, or per
// count record when the definition cannot be read; none for a missing one.
std::vector<std::optional<std::uint32_t>> keyEntries(const CatalogTable& table) {
  // With a definition the number of keys comes from it, so a key without a count record still gets
  // its place: three keys with counts for 0 and 2 give a count, an empty entry and a count.
  const std::size_t keys =
      table.definition ? table.definition->keys.size() : table.keyCounts.size();
  std::vector<std::optional<std::uint32_t>> entries;
  for (std::size_t k = 0; k < keys; ++k) {
    const auto count = table.keyCounts.find(static_cast<std::uint8_t>(k));
    // A missing count stays apart from a count of zero; the callers print it as none or null.
    entries.push_back(count == table.keyCounts.end() ? std::nullopt
                                                     : std::optional(count->second.count));
  }
  return entries;
}

// Needs a file whose records were read, since the catalog is built from them; infoCommand calls it
// only after testing that.
void writeTables(const DataFile& file, std::ostream& out) {
  out << "pages " << file.integrity.pages << "\n";
  out << "tree depth " << file.integrity.depth << "\n";
  out << "tree records " << file.integrity.records << "\n";
  const Catalog catalog = catalogOf(file);
  out << "tables " << catalog.tables.size() << "\n";
  for (const CatalogTable& table : catalog.tables) {
    out << "table " << quoted(table.name) << " number " << table.number << " records ";
    if (table.recordCount) {
      out << table.recordCount->count;
    } else {
      out << "none";
    }
    std::size_t k = 0;
    for (const auto& entries : keyEntries(table)) {
      // k is raised before printing, so the stored key number 0 appears as key 1, as in the dump.
      out << " key " << ++k << " entries ";
      if (entries) {
        out << *entries;
      } else {
        out << "none";
      }
    }
    out << "\n";
  }
}

template <typename Number>
std::string jsonNumber(const std::optional<Number>& number) {
  return number ? std::to_string(*number) : "null";
}

// The same items as the lines, as one JSON document; a damaged file gives its
// header and the number of findings instead of its tables.
void writeJson(const DataFile& file, std::ostream& out) {
  const store::FileHeader& h = file.header;
  std::error_code failed;
  const auto size = std::filesystem::file_size(file.path, failed);
  out << "{\"file\":" << jsonText(file.path) << ",\"size\":" << (failed ? 0 : size)
      << ",\"newFile\":" << (file.integrity.newFile ? "true" : "false");
  // A new file gets no header items at all, so readers of the document must test newFile before
  // looking for them.
  if (!file.integrity.newFile) {
    out << ",\"lastRecordNumber\":" << store::readNumber(h.lastRecordNumber)
        << ",\"changeCount\":" << h.changeCount << ",\"rootPage\":" << h.rootPage
        << ",\"dataEnd\":" << h.dataEnd()
        << ",\"log\":{\"pending\":" << (h.logPending() ? "true" : "false")
        << ",\"start\":" << h.logStart << ",\"end\":" << h.logEnd << "},\"sizeClasses\":[";
    // Empty classes are skipped and the first one written need not be class 1, so the separator
    // changes only after an item has been written.
    const char* separator = "";
    for (int c = 1; c <= store::kSizeClasses; ++c) {
      const std::int32_t start = h.blockStart[static_cast<std::size_t>(c)];
      const std::int32_t end = h.blockEnd[static_cast<std::size_t>(c)];
      if (end <= start) continue;
      out << separator << "{\"class\":" << c << ",\"slotBytes\":" << c * store::kPageUnit
          << ",\"firstPage\":" << start << ",\"endPage\":" << end
          << ",\"slots\":" << (end - start) / c << "}";
      separator = ",";
    }
    out << "]";
  }
  // The document is completed here for a damaged file; infoCommand still writes its complaint to
  // err and returns kFindings.
  if (!file.recordsRead) {
    out << ",\"damaged\":true,\"findings\":" << file.integrity.findings.size() << "}\n";
    return;
  }
  out << ",\"damaged\":false,\"pages\":" << file.integrity.pages
      << ",\"treeDepth\":" << file.integrity.depth << ",\"treeRecords\":" << file.integrity.records
      << ",\"tables\":[";
  const Catalog catalog = catalogOf(file);
  for (std::size_t i = 0; i < catalog.tables.size(); ++i) {
    const CatalogTable& table = catalog.tables[i];
    out << (i > 0 ? "," : "") << "{\"name\":" << jsonText(table.name)
        << ",\"number\":" << table.number << ",\"records\":"
        << jsonNumber(table.recordCount ? std::optional(table.recordCount->count) : std::nullopt)
        << ",\"keys\":[";
    std::size_t k = 0;
    for (const auto& entries : keyEntries(table)) {
      // The comma test sees k before the increment in the next line, which then numbers the keys
      // from 1.
      if (k > 0) out << ",";
      out << "{\"key\":" << ++k << ",\"entries\":" << jsonNumber(entries) << "}";
    }
    out << "]}";
  }
  out << "]}\n";
}

}  // namespace

int infoCommand(const std::string& path, const ReadOptions& options, std::ostream& out,
                std::ostream& err) {
  DataFile file;
  std::string why;
  if (readDataFile(path, file, why, true, options.owner) != 0) {
    err << "vstore: " << path << ": " << why << "\n";
    return ExitCode::kUnreadable;
  }
  // Output comes before the damage test on purpose of order: the header lines or the whole JSON
  // document reach out first, and the complaint goes to err, so out stays parseable.
  if (options.json) {
    writeJson(file, out);
  } else {
    writeHeader(file, out);
  }
  if (!file.recordsRead) {
    err << "vstore: " << path << ": the file is damaged (" << file.integrity.findings.size()
        << " findings); vstore check lists them\n";
    return ExitCode::kFindings;
  }
  // The JSON document already holds the tables.
  if (!options.json) writeTables(file, out);
  return ExitCode::kSound;
}

}  // namespace vellico::tools::vstore
