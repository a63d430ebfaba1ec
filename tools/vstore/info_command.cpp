#include <filesystem>

#include "store/table_records.h"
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
  out << "size " << (ignored ? 0 : size) << "\n";
  if (file.integrity.newFile) {
    out << "new empty file\n";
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
  for (int c = 1; c <= store::kSizeClasses; ++c) {
    const std::int32_t start = h.blockStart[static_cast<std::size_t>(c)];
    const std::int32_t end = h.blockEnd[static_cast<std::size_t>(c)];
    if (end <= start) continue;
    out << "size class " << c << " slot bytes " << c * store::kPageUnit << " pages " << start
        << ".." << end << " slots " << (end - start) / c << "\n";
  }
}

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
    const std::size_t keys =
        table.definition ? table.definition->keys.size() : table.keyCounts.size();
    for (std::size_t k = 0; k < keys; ++k) {
      out << " key " << k + 1 << " entries ";
      const auto count = table.keyCounts.find(static_cast<std::uint8_t>(k));
      if (count == table.keyCounts.end()) {
        out << "none";
      } else {
        out << count->second.count;
      }
    }
    out << "\n";
  }
}

}  // namespace

int infoCommand(const std::string& path, std::ostream& out, std::ostream& err) {
  DataFile file;
  std::string why;
  if (readDataFile(path, file, why) != 0) {
    err << "vstore: " << path << ": " << why << "\n";
    return ExitCode::kUnreadable;
  }
  writeHeader(file, out);
  if (!file.recordsRead) {
    err << "vstore: " << path << ": the file is damaged (" << file.integrity.findings.size()
        << " findings); vstore check lists them\n";
    return ExitCode::kFindings;
  }
  writeTables(file, out);
  return ExitCode::kSound;
}

}  // namespace vellico::tools::vstore
