// Folder paths on the command line: `add --folder "A/B/C"` makes the missing
// folders, `list` and `search` show whole titles and paths, --json gives
// "path", "tags" and "added"; and the readers' ways with read-only data and
// with a writer that holds the files.
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <filesystem>
#include <string>

#include "data/table_declarations.h"
#include "repository/whole_table.h"
#include "store/operations.h"
#include "store/transaction_frame.h"
#include "tests/app/cli/command_line_process.h"

namespace vellico::app::testing {
namespace {

namespace fs = std::filesystem;

// Runs the program as a child process on the fixture's data folder and checks its printed lines,
// JSON, exit codes and the files it leaves. Most tests add bookmarks first and read them back with
// list or search. JSON goes through jsonOf, which marks the test as failed on malformed text but
// still returns an array, so callers check the size before they index. The last test also opens
// the tables in its own process to play the writer; there the order is open, begin, start the
// reader, roll back, close.
QJsonArray jsonOf(const std::string& out) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << out;
  return document.array();
}

// A missing or non-array value gives an empty list, so an empty result alone does not show that
// the key was there.
QStringList strings(const QJsonValue& value) {
  QStringList list;
  for (const QJsonValue& each : value.toArray()) list << each.toString();
  return list;
}

TEST_F(CommandLineTest, AddMakesTheMissingFoldersOfAPathAndListShowsItWhole) {
  const QString longTitle = QString::fromUtf8("Анна Каренина — роман Льва Толстого, 1877");
  // Blanks around a tag are dropped, and so is the empty piece after the last comma, which leaves
  // "books" and "russia".
  ASSERT_EQ(onData("add", {"--folder", "Travel/Europe/France/Paris", "--title", longTitle, "--tags",
                           "books, russia ,", "https://example.org/anna"})
                .exitCode,
            0);
  // Folder names match without regard to case: this finds the Travel and Europe made above, and
  // their first spelling stays.
  ASSERT_EQ(
      onData("add", {"--folder", "travel/EUROPE", "--title", "Trains", "https://trains.example/"})
          .exitCode,
      0);
  // The backslash makes the second "/" part of the name, so the path has two folders, "Tools" and
  // "AC/DC", and not three.
  ASSERT_EQ(onData("add", {"--folder", R"(Tools/AC\/DC)", "--title", "Slash inside",
                           "https://slash.example/"})
                .exitCode,
            0);
  ASSERT_EQ(onData("add", {"--folder", "Unfiled", "https://loose.example/"}).exitCode, 0);

  const Outcome listed = onData("list");
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  // Rows come in the order of their paths, not of adding: Trains was added second but stands
  // first. The JSON has the same order, which is why the indexes below are 1 for Paris, 2 for
  // AC/DC and 3 for Unfiled.
  EXPECT_EQ(listed.out,
            "Travel / Europe\tTrains\thttps://trains.example/\n"
            "Travel / Europe / France / Paris\t" +
                longTitle.toStdString() +
                "\thttps://example.org/anna\n"
                "Tools / AC/DC\tSlash inside\thttps://slash.example/\n"
                "Unfiled\thttps://loose.example/\thttps://loose.example/\n");

  const QJsonArray json = jsonOf(onData("list", {"--json"}).out);
  ASSERT_EQ(json.size(), 4);
  const QJsonObject anna = json[1].toObject();
  EXPECT_EQ(strings(anna["path"]), (QStringList{"Travel", "Europe", "France", "Paris"}));
  EXPECT_EQ(anna["folder"].toString(), "Paris");
  EXPECT_EQ(anna["title"].toString(), longTitle);
  EXPECT_EQ(strings(anna["tags"]), (QStringList{"books", "russia"}));
  const QDateTime added = QDateTime::fromString(anna["added"].toString(), Qt::ISODate);
  EXPECT_TRUE(added.isValid()) << anna["added"].toString().toStdString();
  // An hour either way leaves room for a slow run, yet shows up a local time written as UTC in a
  // zone further off than that.
  EXPECT_LE(std::abs(added.secsTo(QDateTime::currentDateTimeUtc())), 3600);
  EXPECT_EQ(strings(json[2].toObject()["path"]), (QStringList{"Tools", "AC/DC"}));
  EXPECT_TRUE(strings(json[3].toObject()["path"]).isEmpty());
  EXPECT_EQ(json[3].toObject()["folder"].toString(), "Unfiled");

  // A path names one folder from the top; one name also names it anywhere.
  EXPECT_EQ(jsonOf(onData("list", {"--folder", "Travel/Europe", "--json"}).out).size(), 1);
  EXPECT_EQ(jsonOf(onData("list", {"--folder", "paris", "--json"}).out).size(), 1);
  EXPECT_EQ(jsonOf(onData("list", {"--folder", "Unfiled", "--json"}).out).size(), 1);

  // No folder named "Unfiled" was made; the specified names stay readable.
  std::vector<std::string> stored;
  // The stored rows come in the order of adding and hold only the innermost folder's name, empty
  // for Unfiled.
  for (const StoredFields& b : storedBookmarks()) stored.push_back(b.folder);
  EXPECT_EQ(stored, (std::vector<std::string>{"Paris", "Europe", "AC/DC", ""}));
}

TEST_F(CommandLineTest, SearchForAnOuterFolderFindsEverythingBelowIt) {
  ASSERT_EQ(onData("add", {"--folder", "Travel/Europe/France", "--title", "Louvre",
                           "https://louvre.example/"})
                .exitCode,
            0);
  ASSERT_EQ(
      onData("add", {"--folder", "Travel/Europe", "--title", "Rail pass", "https://rail.example/"})
          .exitCode,
      0);
  ASSERT_EQ(
      onData("add", {"--folder", "Work", "--title", "Report", "https://work.example/"}).exitCode,
      0);
  const Outcome found = onData("search", {"europe"});
  EXPECT_EQ(found.exitCode, 0) << found.err;
  EXPECT_EQ(found.out,
            "Travel / Europe\tRail pass\thttps://rail.example/\n"
            "Travel / Europe / France\tLouvre\thttps://louvre.example/\n");
  // Every word has to match, but each may do so in a different place, here one in the path and one
  // in the title.
  EXPECT_EQ(onData("search", {"travel", "louvre"}).out,
            "Travel / Europe / France\tLouvre\thttps://louvre.example/\n");
  // Each word matches some bookmark but none matches both; exit code 1 means nothing was found,
  // while refusals give 2.
  EXPECT_EQ(onData("search", {"europe", "report"}).exitCode, 1);
}

// The path as `list` prints it, blanks around the "/", names the folders
// it shows: no second "Travel " and " Europe".
TEST_F(CommandLineTest, APathAsListPrintsItNamesTheSameFolders) {
  ASSERT_EQ(
      onData("add", {"--folder", "Travel/Europe", "--title", "A", "https://a.example/"}).exitCode,
      0);
  ASSERT_EQ(onData("add", {"--folder", " travel / Europe ", "--title", "B", "https://b.example/"})
                .exitCode,
            0);
  const QJsonArray json = jsonOf(onData("list", {"--json"}).out);
  ASSERT_EQ(json.size(), 2);
  for (const QJsonValue& bookmark : json)
    EXPECT_EQ(strings(bookmark.toObject()["path"]), (QStringList{"Travel", "Europe"}));
  EXPECT_EQ(jsonOf(onData("list", {"--folder", "Travel / Europe", "--json"}).out).size(), 2);
}

TEST_F(CommandLineTest, AnEmptyNameInAFolderPathIsRefused) {
  // Blanks around a name are trimmed before the check, so " / " is two empty names.
  for (const char* folder : {"A//B", "/A", "A/", " / "}) {
    SCOPED_TRACE(folder);
    const Outcome added = onData("add", {"--folder", folder, "https://x.example/"});
    EXPECT_EQ(added.exitCode, 2);
    EXPECT_NE(added.err.find("--folder"), std::string::npos) << added.err;
  }
  EXPECT_FALSE(fs::exists(data_)) << "a refused path made the data folder";
}

TEST_F(CommandLineTest, ReadOnlyDataIsReadButNeverWritten) {
  ASSERT_EQ(
      onData("add", {"--folder", "Docs", "--title", "Kept", "https://kept.example/"}).exitCode, 0);
  // Only the files lose their write permission; the folder that holds them keeps its own.
  for (const char* name : {"FOLDER.VDB", "VELLIC.VDB", "WHOLE.VDB"})
    ASSERT_EQ(::chmod((data_ / name).c_str(), 0444), 0) << name;
  const std::string before = readWholeFile(data_ / "VELLIC.VDB");

  const Outcome listed = onData("list");
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, "Docs\tKept\thttps://kept.example/\n");
  EXPECT_EQ(onData("search", {"kept"}).exitCode, 0);
  const Outcome exported = onData("export", {path(root_ / "out.html")});
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(readWholeFile(data_ / "VELLIC.VDB"), before);
  // The file modes bind everyone but the superuser.
  if (::geteuid() != 0) {
    const Outcome added = onData("add", {"https://refused.example/"});
    EXPECT_EQ(added.exitCode, 2);
    EXPECT_NE(added.err.find("vellico add: "), std::string::npos) << added.err;
    EXPECT_EQ(readWholeFile(data_ / "VELLIC.VDB"), before);
  }
  // Gives the owner write permission back, so the test does not leave read-only files to the
  // fixture's tear-down.
  for (const char* name : {"FOLDER.VDB", "VELLIC.VDB", "WHOLE.VDB"})
    ::chmod((data_ / name).c_str(), 0600);
}

TEST_F(CommandLineTest, AReaderWaitsForAWriterSayingSoOnce) {
  ASSERT_EQ(onData("add", {"--title", "Kept", "https://kept.example/"}).exitCode, 0);
  // Another process in the middle of a long change holds every table's lock.
  const fs::path previous = fs::current_path();
  // The tables are opened without a folder being given, so the current folder decides whose files
  // they are.
  fs::current_path(data_);
  store::TableDeclaration* const tables[] = {&data::folderTable, &data::bookmarkTable,
                                             &repository::wholeTable};
  // beginTransaction skips a table that has no state and still returns 0, so a table not opened
  // here would be left unlocked without any sign of it.
  for (store::TableDeclaration* table : tables) {
    store::Open(*table, data::kTableOpenMode);
    ASSERT_EQ(runtime::errorState().code(), 0);
  }
  ASSERT_EQ(store::beginTransaction(2, tables), 0);

  QProcess reader;
  reader.setProcessEnvironment(env_);
  // waitForReadyRead watches the current read channel only, and the message is expected on
  // standard error.
  reader.setReadChannel(QProcess::StandardError);
  reader.start(QStringLiteral(VELLICO_PATH), {"list", "--data", path(data_)});
  ASSERT_TRUE(reader.waitForStarted(60000));
  QByteArray said;
  // Stops when the message has come, or when the wait fails because the reader ended or was silent
  // for a minute; the check below tells these apart.
  while (!said.contains("another Vellico process is writing") && reader.waitForReadyRead(60000))
    said += reader.readAllStandardError();
  EXPECT_TRUE(said.contains("vellico list: another Vellico process is writing")) << said.data();

  // Must come before the wait for the reader's end, since the reader is held up until these locks
  // are gone.
  store::rollbackTransaction();
  for (store::TableDeclaration* table : tables) store::Close(*table);
  fs::current_path(previous);
  ASSERT_TRUE(reader.waitForFinished(60000));
  // Takes in what was written after the loop stopped, so that a repeated message would be counted
  // too.
  said += reader.readAllStandardError();
  EXPECT_EQ(reader.exitCode(), 0) << said.data();
  EXPECT_EQ(said.count("another Vellico process is writing"), 1) << said.data();
  EXPECT_EQ(reader.readAllStandardOutput(), "Unfiled\tKept\thttps://kept.example/\n");
}

}  // namespace
}  // namespace vellico::app::testing
