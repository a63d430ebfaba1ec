// The command line through the real program: what each command prints, its
// exit status, the one line on standard error when it fails, and what it
// leaves in the data files.
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/find/bookmark_find.h"
#include "data/table_declarations.h"
#include "repository/field_text.h"
#include "store/operations.h"
#include "store/transaction_frame.h"
#include "tests/app/cli/command_line_process.h"

namespace vellico::app::testing {
namespace {

namespace fs = std::filesystem;

// Runs the program as a child process for each command and checks its exit status, its two output
// streams and the data files it leaves. Tests fill the data folder with `add` or `import`, then
// read it back either through `list --json`, which fromJson turns into Listed records, or straight
// from the tables with storedBookmarks. The two views differ: the listing gives whole text as
// typed, the stored fields hold an encoded and possibly cut form. Refusals go through
// expectFailure. TearDown checks the data files in the folders below root_, so a test that damages
// one must mend or remove it before it ends.
struct Listed {
  std::string folder, title, address, notes;
  bool operator==(const Listed&) const = default;
};

// GoogleTest finds this through the namespace of Listed and uses it to print records when a
// comparison fails; without it a failure would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Listed& b) {
  return out << "{" << b.folder << "|" << b.title << "|" << b.address << "|" << b.notes << "}";
}

// The JSON output as records; fails the test when it is not one array of
// objects with exactly the keys below.
std::vector<Listed> fromJson(const std::string& json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
  // The checks here are EXPECT and not ASSERT because an ASSERT returns without a value, which a
  // function returning a vector cannot do. Text that does not parse gives a null document, whose
  // array is empty, so the caller then gets no rows.
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
  EXPECT_TRUE(document.isArray()) << json;
  std::vector<Listed> rows;
  // The rows keep the array's order, so comparing the result with a list also checks the order in
  // which the program printed the records.
  for (const QJsonValue& value : document.array()) {
    // A value that is not an object becomes an empty object here, and the key check below then
    // fails on it.
    const QJsonObject object = value.toObject();
    // QJsonObject gives its keys sorted, so the expected names must stand in alphabetical order.
    // The comparison is exact: a key too many fails as well as one too few.
    EXPECT_EQ(object.keys(),
              (QStringList{"added", "address", "folder", "notes", "path", "tags", "title"}));
    rows.push_back(
        {object["folder"].toString().toStdString(), object["title"].toString().toStdString(),
         object["address"].toString().toStdString(), object["notes"].toString().toStdString()});
  }
  return rows;
}

// A failure: exit status 2, nothing on standard output, one line on
// standard error that names the command and holds `what`.
void expectFailure(const Outcome& outcome, const std::string& command, const std::string& what) {
  EXPECT_EQ(outcome.exitCode, 2) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  const std::vector<std::string> lines = outcome.errorLines();
  // This must be an ASSERT, since lines[0] is read next. It leaves only this helper; the calling
  // test goes on.
  ASSERT_EQ(lines.size(), 1u) << outcome.err;
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the line begins with this prefix.
  EXPECT_EQ(lines[0].rfind("vellico " + command + ": ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(what), std::string::npos) << lines[0];
}

TEST_F(CommandLineTest, AddedBookmarksAreListedAsTabbedLinesAndAsJson) {
  // Each entry takes another way through the option parser: separate values, a folder in other
  // letter case with notes and no title, an address alone, and the --name=value form with "--"
  // ending the options.
  const std::vector<QStringList> adds = {
      {"--title", "Café news", "--folder", "News", "https://example.org/news"},
      {"--folder", "news", "--notes", "first line\nsecond\tline", "https://example.org/b"},
      {"https://example.org/plain"},
      {"--title=Equals form", "--folder=Archive", "--", "https://example.org/--dashes"},
  };
  for (const QStringList& add : adds) {
    const Outcome added = onData("add", add);
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "");
    EXPECT_EQ(added.err, "");
  }
  // Folder by folder in the tree's order; "news" joined "News", whose name it keeps.
  const Outcome listed = onData("list");
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  // Where no title was given the address stands in its place, and where no folder was given the
  // bookmark is in Unfiled. Notes have no column in this form, so they are checked through the
  // JSON below.
  EXPECT_EQ(listed.out,
            "News\tCafé news\thttps://example.org/news\n"
            "News\thttps://example.org/b\thttps://example.org/b\n"
            "Archive\tEquals form\thttps://example.org/--dashes\n"
            "Unfiled\thttps://example.org/plain\thttps://example.org/plain\n");
  EXPECT_EQ(listed.err, "");

  const Outcome json = onData("list", {"--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(
      fromJson(json.out),
      (std::vector<Listed>{
          {"News", "Café news", "https://example.org/news", ""},
          {"News", "https://example.org/b", "https://example.org/b", "first line\nsecond\tline"},
          {"Archive", "Equals form", "https://example.org/--dashes", ""},
          {"Unfiled", "https://example.org/plain", "https://example.org/plain", ""},
      }));

  // Notes keep their lines as the program's notes box stores them.
  bool notesSeen = false;
  // The same notes have a bare \n in the JSON above but \r\n in the table, so the line ends are
  // converted on the way in and again on the way out.
  for (const StoredFields& b : storedBookmarks()) {
    if (b.address != "https://example.org/b") continue;
    EXPECT_EQ(b.notes, "first line\r\nsecond\tline");
    notesSeen = true;
  }
  // Without this flag the loop would pass when no record had the address.
  EXPECT_TRUE(notesSeen);

  // The folder is found whatever the letter case: NEWS gives the two bookmarks added under "News"
  // and "news".
  const Outcome oneFolder = onData("list", {"--folder", "NEWS", "--json"});
  ASSERT_EQ(oneFolder.exitCode, 0) << oneFolder.err;
  EXPECT_EQ(fromJson(oneFolder.out).size(), 2u);
  // An unknown folder is a failure with status 2, unlike a folder that exists and is empty, which
  // lists nothing with status 0.
  expectFailure(onData("list", {"--folder", "Nowhere"}), "list", "no folder 'Nowhere'");
}

TEST_F(CommandLineTest, AddSaysWhereTheSameAddressIsKeptAndAddsItAllTheSame) {
  ASSERT_EQ(onData("add", {"--title", "LWN", "--folder", "News", "https://lwn.net/"}).exitCode, 0);
  ASSERT_EQ(onData("add", {"--title", "Books", "www.bücher.de"}).exitCode, 0);
  // The first two addresses are equal to stored ones once letter case, a closing slash and the
  // ASCII form of the host name are evened out. The third has the same host but another path, so
  // it counts as a different address.
  const struct {
    const char* address;
    const char* note;  // empty: no note
  } cases[] = {
      {"HTTPS://LWN.net", "vellico add: already in News: LWN"},
      {"www.xn--bcher-kva.de/", "vellico add: already in Unfiled: Books"},
      {"https://lwn.net/Articles", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const Outcome added = onData("add", {QString::fromUtf8(c.address)});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "");
    // The note goes to standard error while the status stays 0. An empty note means that standard
    // error must be empty too, without even a line end.
    EXPECT_EQ(added.err, *c.note ? std::string(c.note) + "\n" : std::string());
  }
  // The two first bookmarks and the three from the loop: a known address is told but still stored
  // a second time.
  EXPECT_EQ(storedBookmarks().size(), 5u);
}

TEST_F(CommandLineTest, AnEmptyCollectionOrFolderListsNothing) {
  // The tables must exist beforehand, because a reading command refuses a folder without data
  // files instead of treating it as empty.
  makeData({"Empty"});
  // The first round lists the whole collection, the second one folder, named in other letter case
  // than it was made with.
  for (const QStringList& words : {QStringList{}, QStringList{"--folder", "empty"}}) {
    const Outcome plain = onData("list", words);
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "");
    const Outcome json = onData("list", words + QStringList{"--json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // With --json an empty result is still a complete document, so a reader can parse it without a
    // special case.
    EXPECT_EQ(json.out, "[]\n");
  }
}

TEST_F(CommandLineTest, WithoutDataTheProgramFolderIsUsed) {
  // vellico() is called directly because onData would add --data, and the default folder is what
  // counts here. It does not add --no-fetch either, so that is given by hand.
  ASSERT_EQ(vellico({"add", "--no-fetch", "http://default.example"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(root_ / "xdg" / "vellico" / "VELLIC.VDB"));
  EXPECT_EQ(vellico({"list"}).out, "Unfiled\thttp://default.example\thttp://default.example\n");

  // A relative XDG_DATA_HOME is ignored, as the launcher ignores it.
  env_.insert("XDG_DATA_HOME", "relative");
  // With the relative value ignored, the folder falls back to .local/share below HOME, which SetUp
  // set to root_/home.
  ASSERT_EQ(vellico({"add", "--no-fetch", "http://home.example"}).exitCode, 0);
  EXPECT_TRUE(fs::exists(root_ / "home" / ".local" / "share" / "vellico" / "FOLDER.VDB"));
  // Commands run with root_ as their working folder, so a relative value that was used after all
  // would show up at this place.
  EXPECT_FALSE(fs::exists(root_ / "relative"));
}

TEST_F(CommandLineTest, AMissingDataFolderIsCreatedByAddAndRefusedByTheOthers) {
  // Two levels are missing, so `add` has to make the parent as well. onData reads data_ at each
  // call, which is why changing it here is enough.
  data_ = root_ / "not" / "yet";
  const std::vector<std::pair<QString, QStringList>> readers = {
      {"list", {}}, {"list", {"--json"}}, {"search", {"word"}}, {"export", {"out.html"}}};
  for (const auto& [command, rest] : readers) {
    SCOPED_TRACE(command.toStdString());
    expectFailure(onData(command, rest), command.toStdString(),
                  (root_ / "not" / "yet").string() + ": no such data folder");
    // The upper of the two missing levels is checked, so a path made only halfway would be noticed
    // too.
    EXPECT_FALSE(fs::exists(root_ / "not"));
  }
  // The child process inherits this mask. Fixing it at 022 makes the permissions checked below the
  // same whatever mask the tests were started with.
  const mode_t previousMask = ::umask(022);
  const Outcome added = onData("add", {"http://new.example"});
  ::umask(previousMask);
  EXPECT_EQ(added.exitCode, 0) << added.err;
  // The bookmarks are the user's alone, as in the program folder.
  EXPECT_EQ(fs::status(data_).permissions(), fs::perms::owner_all);
  // Under mask 022 a folder made in the plain way is readable by others, and the parent is. Only
  // the data folder itself is narrowed to its owner.
  EXPECT_EQ(fs::status(root_ / "not").permissions() & fs::perms::others_read,
            fs::perms::others_read);
  EXPECT_TRUE(fs::exists(data_ / "FOLDER.VDB"));
  EXPECT_TRUE(fs::exists(data_ / "VELLIC.VDB"));
}

TEST_F(CommandLineTest, AFolderWithoutDataFilesOrWithADamagedOneIsAnError) {
  // The folder now exists but is empty, so the message must name the missing file and not a
  // missing folder.
  fs::create_directories(data_);
  expectFailure(onData("list"), "list", (data_ / "FOLDER.VDB").string() + ": No data file");
  EXPECT_FALSE(fs::exists(data_ / "FOLDER.VDB")) << "a reading command made a data file";

  // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
  // before the next command starts.
  std::ofstream(data_ / "FOLDER.VDB", std::ios::binary) << std::string(4096, '\x5a');
  for (const QString& command : {QString("list"), QString("add")}) {
    // `add` needs an address here, or it would be refused for the missing word before it came to
    // the data file.
    const QStringList rest = command == "add" ? QStringList{"http://x.example"} : QStringList{};
    expectFailure(onData(command, rest), command.toStdString(), "Invalid Data File");
  }
  // The bytes are as they were written: neither the reading nor the writing command tried to
  // repair or replace the file.
  EXPECT_EQ(readWholeFile(data_ / "FOLDER.VDB"), std::string(4096, '\x5a'));
  // TearDown would fail on this file, so it has to go before the test ends.
  fs::remove(data_ / "FOLDER.VDB");
}

TEST_F(CommandLineTest, BadWordsAreRefusedWithOneLineAndStatus2) {
  struct Case {
    QStringList arguments;
    std::string what;
  };
  // The `what` texts are looked for inside the error line. For the option of 100000 letters only
  // its beginning is given, which leaves room for the program to shorten it; expectFailure still
  // demands a single line.
  const std::vector<Case> cases = {
      {{"add", "--bogus", "http://a"}, "unknown option '--bogus' (see 'vellico add --help')"},
      {{"add", "--title"}, "option '--title' needs a value"},
      {{"add"}, "missing ADDRESS"},
      {{"add", "http://a", "http://b"}, "unexpected argument 'http://b'"},
      {{"list", "--json=yes"}, "option '--json' takes no value"},
      {{"list", "--title", "x"}, "unknown option '--title'"},
      {{"list", "extra"}, "unexpected argument 'extra'"},
      {{"search"}, "missing WORD"},
      {{"import"}, "missing FILE"},
      {{"export", "a.html", "b.html"}, "unexpected argument 'b.html'"},
      {{"add", "--data", "", "http://a"}, "--data names no folder"},
      {{"add", "--" + QString(100000, 'o'), "http://a"}, "unknown option '--ooooo"},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters so that the very long option does not fill the output when a case
    // fails.
    SCOPED_TRACE(c.arguments.join(' ').left(80).toStdString());
    // No --data is passed on here, so a command that went on despite its bad words would make the
    // default folder under root_/xdg, which the last check looks for.
    expectFailure(vellico(c.arguments), c.arguments.front().toStdString(), c.what);
  }
  EXPECT_FALSE(fs::exists(root_ / "xdg")) << "a refused command touched the data folder";
}

TEST_F(CommandLineTest, EveryCommandHasItsHelpAndTheProgramListsThem) {
  const Outcome overall = vellico({"--help"});
  ASSERT_EQ(overall.exitCode, 0) << overall.err;
  for (const std::string command : {"import", "export", "add", "list", "search"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(overall.out.find("vellico " + command), std::string::npos) << overall.out;
    // The third form shows that --help wins over an unknown option standing before it, although
    // that option alone is refused with status 2.
    for (const QStringList& words :
         {QStringList{"--help"}, QStringList{"-h"}, QStringList{"--bogus", "--help"}}) {
      const Outcome help = vellico(QStringList{QString::fromStdString(command)} + words);
      EXPECT_EQ(help.exitCode, 0) << help.err;
      EXPECT_EQ(help.out.rfind("Usage: vellico " + command + " ", 0), 0u) << help.out;
      EXPECT_NE(help.out.find("--data DIR"), std::string::npos);
      EXPECT_EQ(help.err, "");
    }
  }
  EXPECT_FALSE(fs::exists(root_ / "xdg"));
}

TEST_F(CommandLineTest, HostileTextIsRefusedOrCutAndNothingElseIsLost) {
  // This bookmark must still be there in the final listing, which shows that the refusals and the
  // long texts after it did no harm to earlier records.
  ASSERT_EQ(onData("add", {"--title", "Before", "http://before.example"}).exitCode, 0);
  struct Refused {
    QStringList arguments;
    std::string what;
  };
  // The length limit applies to the stored form of an address. The first long one is 20 + 1500 =
  // 1520 characters. The other has only 300 letters after the host, but each is three UTF-8 bytes,
  // written as %XX, so they take 300 * 9 = 2700.
  const std::vector<Refused> refused = {
      {{"http://a.example/\x1b[31mred"}, "the address holds a control character"},
      {{"http://a.example/\nsecond"}, "the address holds a control character"},
      {{"--title", "a\tb", "http://a.example"}, "--title holds a control character"},
      {{"--folder", "x\ny", "http://a.example"}, "--folder holds a control character"},
      {{"--notes", "bell\a", "http://a.example"}, "--notes holds a control character"},
      {{"--folder", "   ", "http://a.example"}, "--folder names no folder"},
      {{""}, "the address is empty"},
      {{"not an address"}, "\"not an address\" is not a web address"},
      {{"httpd.conf"}, "\"httpd.conf\" is not a web address"},
      {{"javascript:alert(1)"}, "is not a web address"},
      {{"https://example.com/a see this page"}, "is not a web address"},
      {{"http://"}, "is not a web address"},
      {{"http://long.example/" + QString(1500, 'p')},
       "the address is longer than its field of 1500 characters"},
      {{"http://long.example/" + QString(300, QChar(0x4E2D))},
       "the address is longer than its field of 1500 characters"},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.what);
    expectFailure(onData("add", r.arguments), "add", r.what);
  }
  // Bytes that are not UTF-8 cannot pass through QProcess's texts: a shell
  // gives them.
  struct RawCase {
    // Shell source, not an argument: it is pasted into the command line below, where printf makes
    // the raw byte.
    QString words;
    std::string what;
  };
  // The byte \377 occurs nowhere in UTF-8, and \303 opens a two-byte character whose second byte
  // is missing here. So both a wrong byte and a cut character are tried.
  for (const RawCase& r :
       {RawCase{R"sh(--title "$(printf 'bad \377 byte')" http://a.example)sh",
                "--title is not valid UTF-8"},
        RawCase{R"sh("$(printf 'http://a.example/\303')")sh", "the address is not valid UTF-8"}}) {
    SCOPED_TRACE(r.what);
    // After -c and its script, the shell takes the next words as $0 and $1, here the program and
    // the data folder. Because of exec the program replaces the shell, so the status and the error
    // line are the program's own.
    expectFailure(
        vellico({"-c", "exec \"$0\" add --data \"$1\" " + r.words, VELLICO_PATH, path(data_)}, {},
                "/bin/sh"),
        "add", r.what);
  }
  // Long texts are kept whole; the specified fields hold them cut.
  const Outcome whole =
      onData("add", {"--title", QString(100000, 't'), "--folder", QString(300, 'f'), "--notes",
                     QString(120000, 'n'), "http://cut.example"});
  // Linux takes at most 131072 bytes in one argument with 4 KB pages, so the notes of 120000 are
  // near the longest text that can be given this way.
  EXPECT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(whole.err, "");
  bool cutSeen = false;
  for (const StoredFields& b : storedBookmarks()) {
    if (b.address != "http://cut.example") continue;
    // The field widths show here: 35 of 100000 characters for the title, 20 of 300 for the folder,
    // 5000 of 120000 for the notes. The JSON listing at the end must give the full lengths.
    EXPECT_EQ(b.title, std::string(35, 't'));
    EXPECT_EQ(b.folder, std::string(20, 'f'));
    EXPECT_EQ(b.notes, std::string(5000, 'n'));
    cutSeen = true;
  }
  EXPECT_TRUE(cutSeen);
  // An address with blanks around it, in any letter case, or of a kind that
  // import keeps, is taken; the blanks are not stored.
  for (const QString& taken :
       {QString("  HTTPS://Taken.example/ "), QString("ftp://files.example/a"),
        QString("mailto:me@mail.example")}) {
    const Outcome added = onData("add", {"--title", "Taken", "--folder", "Taken", taken});
    EXPECT_EQ(added.exitCode, 0) << added.err;
  }
  const Outcome listed = onData("list", {"--json"});
  // The order is that of the folders and not of adding: "Before" was added first but comes last,
  // under Unfiled. The address in capitals keeps its letters and loses only the blanks around it.
  EXPECT_EQ(fromJson(listed.out), (std::vector<Listed>{
                                      {std::string(300, 'f'), std::string(100000, 't'),
                                       "http://cut.example", std::string(120000, 'n')},
                                      {"Taken", "Taken", "HTTPS://Taken.example/", ""},
                                      {"Taken", "Taken", "ftp://files.example/a", ""},
                                      {"Taken", "Taken", "mailto:me@mail.example", ""},
                                      {"Unfiled", "Before", "http://before.example", ""},
                                  }));
}

TEST_F(CommandLineTest, EveryCharacterIsKeptAndShownAsTyped) {
  const std::string title = "Привет, κόσμε 世界 😀";
  const std::string folder = "Ωmega";
  // The notes hold a character reference typed as plain text. Stored text uses such references for
  // other letters, so this one must come back as typed and not turn into a letter.
  const std::string notes = "日本語のメモ\n🎉 and &#x41F; typed";
  const std::string address = "https://пример.рф/путь?q=ключ#якорь";
  const Outcome added = onData(
      "add", {"--title", QString::fromStdString(title), "--folder", QString::fromStdString(folder),
              "--notes", QString::fromStdString(notes), QString::fromStdString(address)});
  ASSERT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(added.err, "");

  // Stored by the field rule: references in the texts, the ASCII form of the address.
  const std::vector<StoredFields> stored = storedBookmarks();
  ASSERT_EQ(stored.size(), 1u);
  // Each Cyrillic letter is stored as a reference of eight characters, so the first word of the
  // title alone takes 6 * 8 = 48, more than the 35 of the field. Only the beginning can therefore
  // be compared here.
  EXPECT_EQ(stored[0].title.rfind("&#x041F;&#x0440;", 0), 0u) << stored[0].title;
  EXPECT_EQ(stored[0].address.rfind("https://xn--e1afmkfd.xn--p1ai/", 0), 0u) << stored[0].address;
  EXPECT_EQ(stored[0].address.find_first_of("\x80\xff"), std::string::npos);

  // QUrl turns the ASCII host and the percent codes back into readable letters. If the result
  // equals the typed address, the stored form has lost nothing.
  const QString shownAddress = QUrl(QString::fromStdString(stored[0].address)).toString();
  const Outcome json = onData("list", {"--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // The list must hold a record before its first element is taken on the next line.
  ASSERT_EQ(fromJson(json.out).size(), 1u);
  const Listed listed = fromJson(json.out)[0];
  EXPECT_EQ(listed.folder, folder);
  EXPECT_EQ(listed.notes, notes);
  EXPECT_EQ(listed.address, stored[0].address) << "the address that the browser is given";
  EXPECT_EQ(shownAddress.toStdString(), address) << "which opens the same page";
  EXPECT_EQ(listed.title, title) << "whole, though its field holds it cut";

  const Outcome byFolder = onData("list", {"--folder", "ΩMEGA"});
  EXPECT_EQ(byFolder.exitCode, 0) << byFolder.err;
  // The folder column shows the name as it was made, not as the --folder option spelled it.
  EXPECT_EQ(byFolder.out, folder + "\t" + listed.title + "\t" + listed.address + "\n");
}

TEST_F(CommandLineTest, SearchFindsWhatTheProgramsFindFinds) {
  const std::vector<QStringList> adds = {
      {"--title", "Radio news", "--folder", "News", "https://radio.example/"},
      {"--title", "Weather", "--folder", "News", "--notes", "rain\nand RADIO",
       "https://w.example/"},
      {"--title", "Борщ", "--folder", "Kitchen", "https://food.example/borscht"},
      {"--title", "Tea 🍵", "--folder", "Kitchen", "https://tea.example/?q=green"},
      {"--title", "Plain", "https://plain.example/news"},
  };
  for (const QStringList& add : adds) ASSERT_EQ(onData("add", add).exitCode, 0);

  // The program's find over the same records, as stored.
  BookmarkFindIndex index;
  const std::vector<StoredFields> stored = storedBookmarks();
  std::vector<std::string> storedTitles;
  for (const StoredFields& b : stored) {
    // The index answers with positions in the order of adding, so storedTitles must grow in step
    // with it: result n is the title of the record added as number n.
    index.add({b.title, b.address, b.notes, b.folder});
    storedTitles.push_back(b.title);
  }
  // The queries cover other letter case, several words, matches in the title, notes, folder or
  // address, letters outside ASCII, a word that is nowhere, and a found word together with one
  // that is not.
  const std::vector<QStringList> queries = {
      {"radio"},   {"NEWS"},    {"news", "radio"}, {"rain", "radio"},  {"Борщ"},    {"🍵"},
      {"kitchen"}, {"q=green"}, {"zebra"},         {"radio", "zebra"}, {"example"},
  };
  for (const QStringList& query : queries) {
    SCOPED_TRACE(query.join(' ').toStdString());
    std::vector<std::string> expected;
    // The index was filled with stored text, in which letters outside ASCII are references. The
    // query has to be encoded in the same way, or "Борщ" would match nothing.
    for (const std::size_t n : index.find(FindWords(platform::encodeFieldText(query.join(' '))))) {
      expected.push_back(storedTitles[n]);
    }
    const Outcome found = onData("search", QStringList{"--json"} + query);
    // Finding nothing has a status of its own, 1, with no error text. Status 2 is for failures.
    EXPECT_EQ(found.exitCode, expected.empty() ? 1 : 0) << found.err;
    EXPECT_EQ(found.err, "");
    std::vector<std::string> titles;
    for (const Listed& b : fromJson(found.out)) {
      // The command prints readable titles, so they are encoded again to compare with the stored
      // ones. This works only while the stored title is not cut: "Борщ" takes 4 * 8 = 32 of the 35
      // characters. A longer title added to this test could break the comparison.
      titles.push_back(platform::encodeFieldText(QString::fromStdString(b.title)));
    }
    // Both lists are sorted because only the set of matches is compared; the index and the command
    // may give them in different orders.
    std::sort(titles.begin(), titles.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(titles, expected);
  }
  // Spot checks that the comparison above is not empty-handed.
  EXPECT_EQ(onData("search", {"news", "radio"}).out,
            "News\tRadio news\thttps://radio.example/\n"
            "News\tWeather\thttps://w.example/\n");
  EXPECT_EQ(onData("search", {"Борщ"}).out, "Kitchen\tБорщ\thttps://food.example/borscht\n");
  const Outcome nothing = onData("search", {"zebra"});
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_EQ(nothing.out, "");
  EXPECT_EQ(onData("search", {"--json", "zebra"}).out, "[]\n");
  // An address is found as it is shown and as it is stored.
  ASSERT_EQ(onData("add", {"--title", "Capital", "https://ru.wikipedia.org/wiki/Москва"}).exitCode,
            0);
  // The last word is the percent-coded form of the first two letters of the name, as the stored
  // address has them. The one before it differs from the typed address in letter case.
  for (const char* word : {"Москва", "москва", "%D0%9C%D0%BE"}) {
    SCOPED_TRACE(word);
    const Outcome capital = onData("search", {QString::fromUtf8(word)});
    EXPECT_EQ(capital.exitCode, 0) << capital.err;
    EXPECT_NE(capital.out.find("Capital"), std::string::npos) << capital.out;
  }
}

TEST_F(CommandLineTest, AnExportOntoAFullDiskFailsAndLeavesTheOldFileAlone) {
  // Enough bookmarks that the export outgrows a 64 KB disk.
  for (int i = 0; i < 40; ++i) {
    // The notes alone come to 40 * 3000 = 120000 characters, against 65536 bytes on the disk.
    ASSERT_EQ(
        onData("add", {"--notes", QString(3000, 'n'), "https://full.example/" + QString::number(i)})
            .exitCode,
        0);
  }
  // A small tmpfs in a mount namespace of the export's own (a user
  // namespace where it is not root); "skip" where the system allows none.
  const std::filesystem::path disk = root_ / "disk";
  std::filesystem::create_directories(disk);
  // The outer shell has the disk, the program and the data folder as $0, $1 and $2; the inner one
  // gets them as $1, $2 and $3. The mount exists only inside the namespace, so the inner shell
  // must also print the old file and the folder's contents. The export's status is printed as text
  // because the script goes on after it. If unshare or the mount fails, the outer shell prints
  // "skip".
  const Outcome run = vellico(
      {"-c",
       "unshare -rm sh -c 'mount -t tmpfs -o size=64k vellico-test \"$1\" || exit 77; "
       "printf \"old export\" > \"$1/out.html\"; \"$2\" export --data \"$3\" \"$1/out.html\"; "
       "echo \"exit $?\"; cat \"$1/out.html\"; echo; ls -A \"$1\"' sh \"$0\" \"$1\" \"$2\" "
       "|| echo skip",
       path(disk), VELLICO_PATH, path(data_)},
      {}, "/bin/sh");
  if (run.out.find("skip") != std::string::npos || run.exitCode == 77) {
    GTEST_SKIP() << "no tmpfs can be mounted here (needs unshare and a mount namespace)";
  }
  // The failure is told, the old file is as it was, no temporary is left.
  EXPECT_EQ(run.out, "exit 2\nold export\nout.html\n") << run.err;
  EXPECT_NE(run.err.find("No space left on device; nothing was exported."), std::string::npos)
      << run.err;
}

TEST_F(CommandLineTest, ImportBringsAFileInOnceAndRefusesABrokenOneWritingNothing) {
  const QString fixtures = QStringLiteral(EXCHANGE_FIXTURES);
  // The data folder is made by the import.
  const Outcome imported = onData("import", {fixtures + "/firefox.html"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(imported.out.rfind("Added: 8 bookmarks, 5 new folders\n", 0), 0u) << imported.out;
  EXPECT_EQ(imported.err, "") << "no progress line unless standard error is a terminal";
  // Kept as raw text, so that the comparison after each refused import covers the whole listing,
  // including the keys that fromJson does not carry over.
  const std::string listed = onData("list", {"--json"}).out;
  EXPECT_EQ(fromJson(listed).size(), 8u);

  // The file holds 9 bookmarks, of which the first import added 8. On the second run all 9 count
  // as already there, so nothing is added.
  const Outcome again = onData("import", {fixtures + "/firefox.html"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  // Every folder of the file joined the one it made before.
  EXPECT_EQ(
      again.out.rfind("Added: 0 bookmarks, 0 new folders\n"
                      "Folders merged by name: Новости, Deeper \"folder\", Bookmarks Toolbar, "
                      "Empty folder, Other Bookmarks\n"
                      "Skipped as already there: 9\n",
                      0),
      0u)
      << again.out;

  struct Broken {
    QString file;
    std::string what;
  };
  // The cases are a file that ends too early, JSON of another kind, a path that does not exist,
  // and a folder given in place of a file.
  const std::vector<Broken> broken = {
      {fixtures + "/truncated.html", "is cut short"},
      {fixtures + "/foreign.json", "neither a Firefox bookmark backup nor a Chromium"},
      {path(root_ / "missing.html"), "missing.html: No such file"},
      {path(root_), "nothing was imported"},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.what);
    expectFailure(onData("import", {b.file}), "import", b.what);
    EXPECT_EQ(onData("list", {"--json"}).out, listed) << "the import wrote something";
    // data_ exists since the first import, so a separate folder that does not exist yet is needed
    // to show that a refused file makes none.
    const Outcome elsewhere = vellico({"import", "--data", path(root_ / "never"), b.file});
    EXPECT_EQ(elsewhere.exitCode, 2);
    EXPECT_FALSE(fs::exists(root_ / "never")) << "a refused file made the data folder";
  }
}

TEST_F(CommandLineTest, AnExportImportedIntoEmptyDataGivesTheSameBookmarks) {
  // The texts hold markup signs, quotes, a line break and an & in the address, which an HTML file
  // must escape, besides letters outside ASCII in the title, folder and host.
  const std::vector<QStringList> adds = {
      {"--title", "Ünïcødé & <tags>", "--folder", "Mixed \"quotes\"", "--notes",
       "line one\nline <two> & three", "https://example.org/?a=1&b=2"},
      {"--title", "Привет 😀", "--folder", "日本", "https://пример.рф/"},
      {"--title", "No notes", "https://plain.example/"},
  };
  for (const QStringList& add : adds) ASSERT_EQ(onData("add", add).exitCode, 0);
  const QString file = path(root_ / "sub dir" / "export.html");
  fs::create_directories(root_ / "sub dir");
  const Outcome exported = onData("export", {file});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // "No notes" is Unfiled, outside every folder.
  EXPECT_EQ(exported.out, "Exported 3 bookmarks in 2 folders to " + file.toStdString() + "\n");

  // A relative FILE is from the folder the command runs in, not the data folder.
  const Outcome relative =
      vellico({"import", "--data", path(root_ / "again"), "sub dir/export.html"});
  ASSERT_EQ(relative.exitCode, 0) << relative.err;
  const Outcome before = onData("list", {"--json"});
  const Outcome after = vellico({"list", "--json", "--data", path(root_ / "again")});
  // Compared as Listed records, so folder, title, address, notes and their order must survive the
  // way through the file.
  EXPECT_EQ(fromJson(after.out), fromJson(before.out));

  // The export does not make missing folders on the way to its file.
  expectFailure(onData("export", {path(root_ / "no" / "such" / "x.html")}), "export",
                "nothing was exported");

  // "-": the export on standard output (its counts on standard error), the
  // import from standard input.
  const QString piped = path(root_ / "piped.html");
  // The second argument sends standard output to a file, so the export can be compared byte for
  // byte with the one written by name. The counts must stay out of it, or the file could not be
  // imported cleanly.
  const Outcome toOutput = vellico({"export", "--data", path(data_), "-"}, piped);
  ASSERT_EQ(toOutput.exitCode, 0) << toOutput.err;
  EXPECT_EQ(toOutput.err, "Exported 3 bookmarks in 2 folders to standard output\n");
  EXPECT_EQ(readWholeFile(root_ / "piped.html"), readWholeFile(root_ / "sub dir" / "export.html"));
  // The input file is the last parameter, so the program has to be named again and the output left
  // empty to reach it.
  const Outcome fromInput =
      vellico({"import", "--data", path(root_ / "piped"), "-"}, {}, VELLICO_PATH, piped);
  ASSERT_EQ(fromInput.exitCode, 0) << fromInput.err;
  EXPECT_EQ(fromJson(vellico({"list", "--json", "--data", path(root_ / "piped")}).out),
            fromJson(before.out));
  // With no input file named, vellico() connects the null device, which is at its end from the
  // first read.
  expectFailure(vellico({"import", "--data", path(root_ / "piped"), "-"}), "import",
                "standard input is empty");
}

TEST_F(CommandLineTest, OnATerminalTheImportShowsAProgressLine) {
  const std::string fixture = std::string(EXCHANGE_FIXTURES) + "/firefox.html";
  int terminal = -1;
  // A QProcess would give the program files and pipes, never a terminal. forkpty joins the child's
  // input, output and errors to one terminal, so the progress line and the report arrive mixed in
  // the same text.
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  // The child may only start the program or leave. If execl fails, _exit ends it at once;
  // otherwise a second copy of the test would run on, and a plain exit would flush buffers copied
  // from the parent.
  if (child == 0) {
    ::execl(VELLICO_PATH, VELLICO_PATH, "import", "--data", data_.c_str(), fixture.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string seen;
  char buffer[4096];
  // Read to the end before waiting for the child, which could otherwise block on a full terminal
  // buffer and never finish. On Linux the read fails once the child's side is closed, so a
  // negative result ends the loop just as 0 does.
  for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(terminal);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
  // The carriage return moves back to the start of the line, so each new state of the progress
  // overwrites the one before.
  EXPECT_NE(seen.find("\rImporting: "), std::string::npos) << seen;
  // The progress counts the bookmarks in the file, 9, while the report below counts those added,
  // 8.
  EXPECT_NE(seen.find("of 9 bookmarks (100%)"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Added: 8 bookmarks"), std::string::npos) << seen;
}

TEST_F(CommandLineTest, AWriterThatKeepsTheTablesLockedMakesAddAndImportGiveUp) {
  makeData({"Kept"});
  // Another copy in the middle of a long change: it holds both tables' locks.
  const fs::path previous = fs::current_path();
  // The tables are opened from the current folder. The commands started below do not depend on it,
  // since they run in root_ and get the data folder as an absolute path.
  fs::current_path(data_);
  for (store::TableDeclaration* table : {&data::folderTable, &data::bookmarkTable}) {
    store::Open(*table, data::kTableOpenMode);
    ASSERT_EQ(runtime::errorState().code(), 0);
  }
  store::TableDeclaration* const both[] = {&data::folderTable, &data::bookmarkTable};
  ASSERT_EQ(store::beginTransaction(2, both), 0);
  // The results are only collected while the locks are held and are checked after the tables are
  // closed and the folder is restored, so a failed check cannot leave them in that state.
  const Outcome added = onData("add", {"--folder", "New", "http://late.example"});
  const Outcome imported = onData("import", {QStringLiteral(EXCHANGE_FIXTURES) + "/firefox.html"});
  // Ends the transaction without a change, which lets go of both tables before they are closed.
  store::rollbackTransaction();
  store::Close(data::bookmarkTable);
  store::Close(data::folderTable);
  fs::current_path(previous);

  expectFailure(added, "add", "busy");
  expectFailure(imported, "import", "nothing was imported");
  // The folder "Kept" has no bookmark, so the listing is empty unless one of the two commands
  // wrote something.
  EXPECT_EQ(onData("list").out, "") << "a writer that gave up left something behind";
  // The same command as before succeeds now, which shows that the locks were what had stopped it.
  const Outcome later = onData("add", {"--folder", "New", "http://late.example"});
  EXPECT_EQ(later.exitCode, 0) << later.err;
}

TEST_F(CommandLineTest, AFullOutputIsAnError) {
  // There must be something to print: an empty collection writes nothing, so it would never meet
  // the full device.
  ASSERT_EQ(onData("add", {"http://a.example"}).exitCode, 0);
  // /dev/full can be opened like a file, but each write to it fails for lack of space.
  const Outcome full = vellico({"list", "--data", path(data_)}, "/dev/full");
  EXPECT_EQ(full.exitCode, 2);
  EXPECT_NE(full.err.find("vellico list: standard output: No space left on device"),
            std::string::npos)
      << full.err;
}

// A damaged data file ends the command with one line naming it, and
// nothing of the listing is printed.
TEST_F(CommandLineTest, ADamagedDataFileIsNamedInOneLineAndNothingIsListed) {
  const std::string fixture = std::string(EXCHANGE_FIXTURES) + "/firefox.html";
  ASSERT_EQ(onData("import", {QString::fromStdString(fixture)}).exitCode, 0);
  const std::filesystem::path bookmarks = data_ / "VELLIC.VDB";
  const std::string sound = readWholeFile(bookmarks);
  // The damage covers bytes 1024 to 1087, so the file must be longer than 1088 bytes, or the fill
  // below could run past the end of the string.
  ASSERT_GT(sound.size(), 1088u);
  std::string damaged = sound;
  // The first page after the header: its tree node is no longer one.
  std::fill_n(damaged.begin() + 1024, 64, '\xff');
  std::ofstream(bookmarks, std::ios::binary | std::ios::trunc) << damaged;

  const Outcome listed = onData("list");
  EXPECT_EQ(listed.exitCode, 2) << listed.err;
  EXPECT_EQ(listed.out, "");
  // The whole of standard error is compared, so a second line or a message without the file's path
  // would fail.
  EXPECT_EQ(listed.err, "vellico list: damaged data file: " + bookmarks.string() + "\n");

  // Sound again for the check every test ends with.
  std::ofstream(bookmarks, std::ios::binary | std::ios::trunc) << sound;
  EXPECT_EQ(onData("list").exitCode, 0);
}

}  // namespace
}  // namespace vellico::app::testing
