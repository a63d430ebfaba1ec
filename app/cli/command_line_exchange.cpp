// vellico import [--data DIR] FILE
// vellico export [--data DIR] FILE
//
// Both go through the program's own import and export routines; the file
// is named from the folder the command was typed in, before the command
// moves to the data folder. FILE "-" is standard input or output.
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/cli/command_line_commands.h"
#include "app/cli/command_line_data_folder.h"
#include "app/cli/command_line_error.h"
#include "app/cli/command_line_repository.h"
#include "app/exchange/bookmark_export.h"
#include "app/exchange/bookmark_file.h"
#include "app/exchange/bookmark_import.h"

namespace vellico::app {
namespace {

namespace fs = std::filesystem;

// One line: the routines' messages may hold line ends.
std::string oneLine(const QString& text) {
  QString line = text;
  line.replace(QLatin1Char('\n'), QLatin1String("; "));
  return line.toUtf8().toStdString();
}

QString absoluteFile(const std::string& file) {
  if (file.empty()) throw CommandError("FILE names no file");
  std::error_code error;
  const fs::path absolute = fs::absolute(fs::path(file), error);
  if (error) throw CommandError(file + ": " + error.message());
  return QString::fromStdString(absolute.string());
}

// A progress line on standard error, redrawn in place, when that is a
// terminal; nothing when it is a file or a pipe.
class ProgressLine {
 public:
  explicit ProgressLine(const char* verb) : verb_(verb), shown_(::isatty(STDERR_FILENO) == 1) {}
  ~ProgressLine() { end(); }

  void update(std::size_t done, std::size_t total) {
    if (!shown_ || total == 0) return;
    const std::size_t percent = done * 100 / total;
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    std::fprintf(stderr, "\r%s: %zu of %zu bookmarks (%zu%%)", verb_, done, total, percent);
    std::fflush(stderr);
    drawn_ = true;
  }
  // Clears the line, so that what follows starts on a clean one.
  void end() {
    if (!drawn_) return;
    std::fputs("\r\033[K", stderr);
    drawn_ = false;
  }

 private:
  const char* verb_;
  bool shown_;
  bool drawn_ = false;
  std::size_t lastPercent_ = static_cast<std::size_t>(-1);
};

void printLines(std::FILE* out, const QString& text) {
  std::fputs((text.toUtf8() + '\n').constData(), out);
}

// "-" stands for standard input or output, as with other tools.
bool isStandardStream(const std::string& file) {
  return file == "-";
}

BookmarkFileReading readStandardInput() {
  return readBookmarkInput(STDIN_FILENO, QStringLiteral("standard input"));
}

// The export written to standard output; the counts go to standard error so
// that the output is the file alone.
void exportToStandardOutput(const repository::Snapshot& snapshot) {
  ExportCounts counts;
  counts.bookmarks = static_cast<int>(snapshot.bookmarks.size());
  counts.folders = static_cast<int>(snapshot.folders.size());
  const QByteArray html = writeNetscapeHtml(snapshot);
  std::fwrite(html.constData(), 1, static_cast<std::size_t>(html.size()), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    throw CommandError(std::string("standard output: ") + std::strerror(errno));
  }
  printLines(stderr, describeExportCounts(counts, QStringLiteral("standard output")));
}

}  // namespace

int runImport(const CommandOptions& options) {
  const std::string& file = options.operands.front();
  const fs::path folder = dataFolderOf(options.data);
  // A file that cannot be read is refused before anything, the data
  // folder included, is made.
  BookmarkFileReading reading =
      isStandardStream(file) ? readStandardInput() : readBookmarkFile(absoluteFile(file));
  if (!reading.file) throw CommandError(oneLine(reading.error + "; nothing was imported."));
  CommandData data("import", folder, repository::OpenMode::kReadWriteCreate);
  ProgressLine progress("Importing");
  const ImportOutcome outcome = importBookmarks(
      data.repository(), *reading.file,
      [&progress](std::size_t done, std::size_t total) { progress.update(done, total); });
  progress.end();
  if (!outcome.ok) throw CommandError(data.where() + ": " + oneLine(outcome.error));
  printLines(stdout, describeImportCounts(outcome.counts));
  return kCommandDone;
}

int runExport(const CommandOptions& options) {
  const std::string& file = options.operands.front();
  const QString path = isStandardStream(file) ? QString() : absoluteFile(file);
  const fs::path folder = dataFolderOf(options.data);
  CommandData data("export", folder, repository::OpenMode::kReadOnly);
  const repository::Snapshot snapshot = data.load();
  if (isStandardStream(file)) {
    exportToStandardOutput(snapshot);
    return kCommandDone;
  }
  ProgressLine progress("Exporting");
  const ExportOutcome outcome = exportBookmarks(
      snapshot, path,
      [&progress](std::size_t done, std::size_t total) { progress.update(done, total); });
  progress.end();
  if (!outcome.ok) throw CommandError(oneLine(outcome.error));
  printLines(stdout, describeExportCounts(outcome.counts, path));
  return kCommandDone;
}

}  // namespace vellico::app
