// Vellico's bookmark HTML against a real Firefox, both ways. A fresh profile
// with browser.places.importBookmarksHTML takes the export in at its first
// start (headless); places.sqlite, read with sqlite3, must then hold every
// bookmark with the same title, address, folder path, tags, keyword, order
// and root (the toolbar on the toolbar). A clean quit through Marionette
// makes Firefox write its own export (browser.bookmarks.autoExportHTML),
// which Vellico must read back the same and import. Each Firefox runs in a
// temporary profile and HOME and is ended by its process id.
//
// Firefox drops descriptions, so notes are not compared on its side.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "app/exchange/bookmark_export.h"
#include "app/exchange/bookmark_file.h"
#include "app/exchange/file_replacement.h"
#include "repository/field_text.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vstore/vstore_check_fixture.h"

namespace vellico::app {
namespace {

namespace fs = std::filesystem;
using repository::RootKind;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = std::chrono::seconds(120);  // generous: CI may be slow

// One bookmark as both sides can tell it.
struct Seen {
  RootKind root = RootKind::kNone;  // kNone: the top level (Firefox's menu)
  QString path;                     // folders inside the root, " / "-joined
  QString title;
  QString address;
  std::set<QString> tags;
  QString keyword;
  bool operator<(const Seen& o) const {
    return std::tie(address, title, path) < std::tie(o.address, o.title, o.path);
  }
  bool operator==(const Seen& o) const {
    return root == o.root && path == o.path && title == o.title && address == o.address &&
           tags == o.tags && keyword == o.keyword;
  }
};

}  // namespace
}  // namespace vellico::app

// Readable failure messages for Qt's texts.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace vellico::app {
namespace {

void PrintTo(const Seen& s, std::ostream* out) {
  QStringList tags(s.tags.begin(), s.tags.end());
  *out << "{root " << static_cast<int>(s.root) << " | " << s.path.toStdString() << " | "
       << s.title.toStdString() << " | " << s.address.toStdString() << " | tags "
       << tags.join(',').toStdString() << " | kw " << s.keyword.toStdString() << "}";
}

// What Firefox keeps of an address: one without a scheme gets "http://".
QString addressInFirefox(const QString& address) {
  return address.contains(QLatin1String("://")) || address.startsWith(QLatin1String("mailto:"))
             ? address
             : QStringLiteral("http://") + address;
}

// A collection with what the round trip must carry: nesting, the roots,
// tags, keywords, a scheme-less address, texts of other scripts and HTML's
// special characters, and an order that mixes folders and bookmarks.
repository::Snapshot collection() {
  repository::Snapshot s;
  const auto folder = [&](repository::FolderId parent, QString name, RootKind root, int place) {
    repository::Folder f;
    f.id = static_cast<repository::FolderId>(s.folders.size() + 1);
    f.parent = parent;
    f.name = std::move(name);
    f.root = root;
    f.place = place;
    s.folders.push_back(f);
    return f.id;
  };
  const auto bookmark = [&](repository::FolderId in, QString title, QString address, int place,
                            QStringList tags = {}, QString keyword = {}) {
    repository::Bookmark b;
    b.id = static_cast<repository::BookmarkId>(s.bookmarks.size() + 1);
    b.folder = in;
    b.title = std::move(title);
    b.address = std::move(address);
    b.place = place;
    b.tags = std::move(tags);
    b.keyword = std::move(keyword);
    b.added = QDateTime::fromSecsSinceEpoch(1700000000 + b.id, Qt::UTC);
    s.bookmarks.push_back(b);
  };
  bookmark(0, "In the menu", "https://menu.example/", 0, {"menu"});
  const auto toolbar = folder(0, "Bookmarks Toolbar", RootKind::kToolbar, 1);
  const auto news = folder(0, QString::fromUtf8("Новости & <more>"), RootKind::kNone, 2);
  const auto other = folder(0, "Other Bookmarks", RootKind::kOther, 3);
  bookmark(toolbar, "On the bar", "www.example.com/page", 0, {"a", "b c"}, "kw");
  const auto inner = folder(toolbar, "Inner", RootKind::kNone, 1);
  bookmark(toolbar, "After the folder", "https://after.example/?a=1&b=2", 2);
  bookmark(inner, QString::fromUtf8("日本のニュース 🗞️"), "https://example.jp/", 0);
  const auto deeper = folder(inner, "Deeper", RootKind::kNone, 1);
  bookmark(deeper, "Deep \"quoted\"", "https://deep.example/", 0, {"deep"});
  bookmark(news, QString::fromUtf8("Главная"), "https://xn--e1afmkfd.xn--p1ai/", 0);
  bookmark(other, "Other one", "https://other.example/", 0, {}, "oth");
  return s;
}

// A read file as the snapshot a repository would give after importing it
// into empty data (addresses in their stored ASCII form).
repository::Snapshot snapshotOf(const repository::ImportBatch& batch) {
  repository::Snapshot s;
  for (std::size_t i = 0; i < batch.folders.size(); ++i) {
    const repository::ImportFolder& read = batch.folders[i];
    repository::Folder f;
    f.id = static_cast<repository::FolderId>(i + 1);
    f.parent = static_cast<repository::FolderId>(read.parent + 1);
    f.name = read.name;
    f.root = read.root;
    f.place = read.place;
    s.folders.push_back(f);
  }
  for (const repository::ImportBookmark& read : batch.bookmarks) {
    repository::Bookmark b;
    b.id = static_cast<repository::BookmarkId>(s.bookmarks.size() + 1);
    b.folder = static_cast<repository::FolderId>(read.folder + 1);
    b.title = read.title;
    b.address = platform::decodeAddress(platform::encodeAddress(read.address));  // as stored
    b.tags = read.tags;
    b.keyword = read.keyword;
    b.place = read.place;
    s.bookmarks.push_back(b);
  }
  return s;
}

std::vector<Seen> expected(const repository::Snapshot& s, bool firefoxAddresses) {
  std::vector<Seen> all;
  for (const repository::Bookmark& b : s.bookmarks) {
    QStringList path = s.path(b.folder);
    RootKind root = RootKind::kNone;
    if (!path.isEmpty()) {
      const repository::FolderId top = [&] {
        repository::FolderId id = b.folder;
        while (s.folder(id)->parent != repository::kNoFolder) id = s.folder(id)->parent;
        return id;
      }();
      root = s.folder(top)->root;
      if (root != RootKind::kNone) path.removeFirst();
    }
    all.push_back({root, path.join(" / "), b.title,
                   firefoxAddresses ? addressInFirefox(b.address) : b.address,
                   std::set<QString>(b.tags.begin(), b.tags.end()), b.keyword});
  }
  std::sort(all.begin(), all.end());
  return all;
}

// What a read file holds, in the same terms.
std::vector<Seen> seenIn(const BookmarkFile& file) {
  const repository::ImportBatch& batch = file.batch;
  std::vector<Seen> all;
  for (const repository::ImportBookmark& b : batch.bookmarks) {
    QStringList path;
    RootKind root = RootKind::kNone;
    for (int f = b.folder; f >= 0; f = batch.folders[static_cast<std::size_t>(f)].parent) {
      const repository::ImportFolder& folder = batch.folders[static_cast<std::size_t>(f)];
      if (folder.parent < 0 && folder.root != RootKind::kNone) {
        root = folder.root;
      } else {
        path.prepend(folder.name);
      }
    }
    all.push_back({root, path.join(" / "), b.title, b.address,
                   std::set<QString>(b.tags.begin(), b.tags.end()), b.keyword});
  }
  std::sort(all.begin(), all.end());
  return all;
}

QJsonArray sqliteRows(const QString& database, const QString& query) {
  QProcess sqlite;
  sqlite.start(QStringLiteral("sqlite3"),
               {QStringLiteral("-json"), QStringLiteral("-readonly"), database, query});
  if (!sqlite.waitForFinished(60000) || sqlite.exitCode() != 0) {
    ADD_FAILURE() << "sqlite3 failed: " << sqlite.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(sqlite.readAllStandardOutput()).array();
}

// Every bookmark in places.sqlite (Firefox's own roots aside), in the same terms.
std::vector<Seen> seenInPlaces(const QString& database) {
  struct Item {
    qint64 parent;
    int type;
    QString title;
    QString guid;
    QString url;
    qint64 place;
  };
  std::map<qint64, Item> items;
  for (const QJsonValue& v :
       sqliteRows(database,
                  "SELECT b.id, b.type, b.parent, b.title, b.guid, b.fk, p.url "
                  "FROM moz_bookmarks b LEFT JOIN moz_places p ON p.id = b.fk")) {
    const QJsonObject o = v.toObject();
    items[o["id"].toInteger()] = {o["parent"].toInteger(), o["type"].toInt(),
                                  o["title"].toString(),   o["guid"].toString(),
                                  o["url"].toString(),     o["fk"].toInteger()};
  }
  std::map<qint64, QString> keywords;
  for (const QJsonValue& v : sqliteRows(database, "SELECT place_id, keyword FROM moz_keywords")) {
    keywords[v.toObject()["place_id"].toInteger()] = v.toObject()["keyword"].toString();
  }
  const auto guidOf = [&](qint64 id) { return items.count(id) ? items[id].guid : QString(); };
  std::map<qint64, std::set<QString>> tags;  // place -> its tags
  for (const auto& [id, item] : items) {
    if (item.type == 1 && guidOf(items[item.parent].parent) == "tags________") {
      tags[item.place].insert(items[item.parent].title);
    }
  }
  std::vector<Seen> all;
  for (const auto& [id, item] : items) {
    if (item.type != 1) continue;
    Seen seen;
    QStringList path;
    qint64 at = item.parent;
    for (; at != 0 && !guidOf(at).endsWith(QLatin1String("____")); at = items[at].parent) {
      path.prepend(items[at].title);
    }
    const QString root = guidOf(at);
    if (root == "tags________") continue;  // a tag's entry, not a bookmark
    seen.root = root == "toolbar_____"   ? RootKind::kToolbar
                : root == "unfiled_____" ? RootKind::kOther
                : root == "mobile______" ? RootKind::kMobile
                                         : RootKind::kNone;
    seen.path = path.join(" / ");
    seen.title = item.title;
    seen.address = item.url;
    seen.tags = tags[item.place];
    seen.keyword = keywords.count(item.place) ? keywords[item.place] : QString();
    all.push_back(seen);
  }
  std::sort(all.begin(), all.end());
  return all;
}

// Each folder of places.sqlite with its entries in their order, as
// "folder: first | second", by folder title (Firefox's roots by their own).
QStringList placesOrder(const QString& database) {
  QStringList order;
  for (const QJsonValue& v : sqliteRows(
           database,
           "SELECT p.title AS folder, (SELECT group_concat(title, ' | ') FROM (SELECT c.title FROM "
           "moz_bookmarks c WHERE c.parent = p.id ORDER BY c.position)) AS entries "
           "FROM moz_bookmarks p WHERE p.type = 2 AND p.guid NOT IN ('root________', "
           "'tags________') AND p.parent NOT IN (SELECT id FROM moz_bookmarks WHERE guid = "
           "'tags________') AND EXISTS (SELECT 1 FROM moz_bookmarks c WHERE c.parent = p.id) "
           "ORDER BY p.title")) {
    order << v.toObject()["folder"].toString() + ": " + v.toObject()["entries"].toString();
  }
  return order;
}

int freePort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(s);
  return ntohs(address.sin_port);
}

// A minimal Marionette client: "length:json" packets over TCP.
class Marionette {
 public:
  bool connectTo(int port) {
    const auto until = Clock::now() + kPatience;
    while (Clock::now() < until) {
      fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        return !receive().isEmpty();  // the greeting
      }
      ::close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }
  ~Marionette() {
    if (fd_ >= 0) ::close(fd_);
  }
  QByteArray command(const char* name) {
    const QByteArray packet =
        QByteArray("[0,") + QByteArray::number(++id_) + ",\"" + name + "\",{}]";
    const QByteArray framed = QByteArray::number(packet.size()) + ':' + packet;
    if (::send(fd_, framed.constData(), static_cast<std::size_t>(framed.size()), 0) !=
        framed.size()) {
      return {};
    }
    return receive();
  }

 private:
  bool readByte(char& c) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 60000) != 1) return false;
    return ::recv(fd_, &c, 1, 0) == 1;
  }
  QByteArray receive() {
    QByteArray length;
    char c = 0;
    while (readByte(c) && c != ':') length += c;
    QByteArray body;
    const int size = length.toInt();
    while (body.size() < size && readByte(c)) body += c;
    return body;
  }
  int fd_ = -1;
  int id_ = 0;
};

bool commandExists(const char* name) {
  return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty();
}

class FirefoxRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!commandExists("firefox-esr") || !commandExists("sqlite3")) {
      GTEST_SKIP() << "firefox-esr or sqlite3 is not installed (tools/install-deps.sh installs "
                      "them); the round trip against Firefox is not run";
    }
    fs::create_directories(home_);
    fs::create_directories(profile_);
  }

  void TearDown() override {
    if (firefox_.state() != QProcess::NotRunning) {
      firefox_.kill();  // by its process id, as QProcess knows it
      firefox_.waitForFinished(30000);
    }
  }

  // Starts Firefox on the fresh profile with `bookmarks` as its bookmark
  // file: taken in at the first start, written back at a clean quit.
  void startFirefox(const QString& bookmarks) {
    port_ = freePort();
    std::ofstream prefs(profile_ / "user.js");
    for (const std::string& pref :
         {std::string("\"browser.places.importBookmarksHTML\", true"),
          std::string("\"browser.bookmarks.autoExportHTML\", true"),
          "\"browser.bookmarks.file\", \"" + bookmarks.toStdString() + "\"",
          "\"marionette.port\", " + std::to_string(port_),
          std::string("\"browser.shell.checkDefaultBrowser\", false"),
          std::string("\"datareporting.policy.dataSubmissionEnabled\", false"),
          std::string("\"toolkit.telemetry.reportingpolicy.firstRun\", false"),
          std::string("\"browser.aboutwelcome.enabled\", false"),
          std::string("\"browser.startup.homepage_override.mstone\", \"ignore\""),
          std::string("\"app.update.disabledForTesting\", true"),
          std::string("\"network.proxy.type\", 0")}) {
      prefs << "user_pref(" << pref << ");\n";
    }
    prefs.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home_.string()));
    environment.insert("MOZ_HEADLESS", "1");
    environment.remove("DISPLAY");
    firefox_.setProcessEnvironment(environment);
    firefox_.setProcessChannelMode(QProcess::MergedChannels);
    firefox_.start("firefox-esr", {"--headless", "--no-remote", "--marionette", "--profile",
                                   QString::fromStdString(profile_.string()), "about:blank"});
    ASSERT_TRUE(firefox_.waitForStarted(60000));
  }

  // Waits until a copy of places.sqlite (Firefox holds the file itself
  // locked) shows `count` bookmarks, then quits Firefox cleanly. A copy
  // taken while Firefox writes may be torn: it is taken afresh each round.
  void awaitImportAndQuit(std::size_t count) {
    const fs::path copy = temp_.path() / "copy";
    const auto until = Clock::now() + kPatience;
    std::size_t seen = 0;
    std::string lastTrouble = "no places.sqlite yet";
    while (Clock::now() < until && seen < count && firefox_.state() == QProcess::Running) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      std::error_code error;
      // A write-ahead log left from an earlier round must not meet a newer file.
      fs::remove_all(copy, error);
      fs::create_directories(copy, error);
      for (const char* suffix : {"", "-wal"}) {
        const fs::path from = profile_ / (std::string("places.sqlite") + suffix);
        if (!error && fs::exists(from)) fs::copy_file(from, copy / from.filename(), error);
      }
      if (error) {
        lastTrouble = "copying places.sqlite: " + error.message();
        continue;
      }
      if (!fs::exists(copy / "places.sqlite")) continue;
      QProcess sqlite;
      sqlite.start("sqlite3", {QString::fromStdString((copy / "places.sqlite").string()),
                               "SELECT count(*) FROM moz_bookmarks WHERE type = 1 AND title "
                               "IS NOT NULL"});
      if (sqlite.waitForFinished(30000) && sqlite.exitCode() == 0) {
        seen = sqlite.readAllStandardOutput().trimmed().toULong();
        lastTrouble = std::to_string(seen) + " of " + std::to_string(count) + " bookmarks in";
      } else {
        lastTrouble = "sqlite3 on the copy: " + sqlite.readAllStandardError().toStdString();
      }
    }
    std::error_code spaceError;
    const fs::space_info space = fs::space(temp_.path(), spaceError);
    ASSERT_GE(seen, count) << "Firefox did not take the bookmarks in ("
                           << (firefox_.state() == QProcess::Running ? "still running" : "ended")
                           << "; last: " << lastTrouble << "; " << space.available / (1 << 20)
                           << " MiB free): " << firefox_.readAll().toStdString();
    Marionette marionette;
    ASSERT_TRUE(marionette.connectTo(port_)) << "no Marionette on port " << port_;
    ASSERT_FALSE(marionette.command("WebDriver:NewSession").isEmpty());
    marionette.command("Marionette:Quit");
    ASSERT_TRUE(firefox_.waitForFinished(std::chrono::milliseconds(kPatience).count()))
        << "Firefox did not quit";
  }

  QString placesFile() const {
    return QString::fromStdString((profile_ / "places.sqlite").string());
  }

  testing::TempFolder temp_{"firefox"};
  fs::path home_ = temp_.path() / "home";
  fs::path profile_ = temp_.path() / "profile";
  QProcess firefox_;
  int port_ = 0;
};

TEST_F(FirefoxRoundTripTest, VellicosExportComesBackFromFirefoxWhole) {
  const repository::Snapshot snapshot = collection();
  const std::string bookmarks = (temp_.path() / "bookmarks.html").string();
  const QByteArray html = writeNetscapeHtml(snapshot);
  ASSERT_EQ(replaceFileWhole(bookmarks, std::string_view(html.constData(), html.size())), "");
  startFirefox(QString::fromStdString(bookmarks));
  awaitImportAndQuit(snapshot.bookmarks.size());

  // Firefox took in every bookmark, each in its place with its tags and keyword.
  EXPECT_EQ(seenInPlaces(placesFile()), expected(snapshot, true));
  // In their order, folders and bookmarks mixed.
  EXPECT_EQ(placesOrder(placesFile()),
            (QStringList{"Deeper: Deep \"quoted\"",
                         QString::fromUtf8("Inner: 日本のニュース 🗞️ | Deeper"),
                         QString::fromUtf8("menu: In the menu | Новости & <more>"),
                         "toolbar: On the bar | Inner | After the folder", "unfiled: Other one",
                         QString::fromUtf8("Новости & <more>: Главная")}));

  // Its own export, written at the quit, reads back the same.
  const BookmarkFileReading back = readBookmarkFile(QString::fromStdString(bookmarks));
  ASSERT_TRUE(back.file) << back.error.toStdString();
  EXPECT_EQ(seenIn(*back.file), expected(snapshot, true));

  // And Vellico imports it into its tables, which stay sound.
  const fs::path data = temp_.path() / "data";
  QProcess vellico;
  vellico.start(VELLICO_PATH, {"import", "--data", QString::fromStdString(data.string()),
                               QString::fromStdString(bookmarks)});
  ASSERT_TRUE(vellico.waitForFinished(60000));
  EXPECT_EQ(vellico.exitCode(), 0) << vellico.readAllStandardError().toStdString();
  EXPECT_TRUE(vellico.readAllStandardOutput().startsWith(
      QByteArray("Added: ") + QByteArray::number(static_cast<int>(snapshot.bookmarks.size())) +
      " bookmarks"));
  tools::vstore::testing::expectSoundDataFiles(data);
}

TEST_F(FirefoxRoundTripTest, ChromiumBookmarksReachFirefoxInTheirPlaces) {
  // Chromium's own file, in its exact shape: bar, nested folder, other.
  const BookmarkFileReading chromium =
      readBookmarkFile(QStringLiteral(EXCHANGE_FIXTURES "/Bookmarks"));
  ASSERT_TRUE(chromium.file) << chromium.error.toStdString();
  const repository::Snapshot snapshot = snapshotOf(chromium.file->batch);
  const std::string bookmarks = (temp_.path() / "bookmarks.html").string();
  const QByteArray html = writeNetscapeHtml(snapshot);
  ASSERT_EQ(replaceFileWhole(bookmarks, std::string_view(html.constData(), html.size())), "");
  startFirefox(QString::fromStdString(bookmarks));
  // The same address twice in one folder: Firefox keeps both, as Chromium does.
  awaitImportAndQuit(snapshot.bookmarks.size());
  const std::vector<Seen> inFirefox = seenInPlaces(placesFile());
  EXPECT_EQ(inFirefox, expected(snapshot, true));
  // The bar is Firefox's toolbar, the other bookmarks its other bookmarks.
  EXPECT_EQ(std::count_if(inFirefox.begin(), inFirefox.end(),
                          [](const Seen& s) { return s.root == RootKind::kToolbar; }),
            3);
  EXPECT_EQ(std::count_if(inFirefox.begin(), inFirefox.end(),
                          [](const Seen& s) { return s.root == RootKind::kOther; }),
            1);
}

// Runs the program; fails the test when it does not end with exit 0.
QByteArray runVellico(const QStringList& arguments) {
  QProcess vellico;
  vellico.start(VELLICO_PATH, arguments);
  EXPECT_TRUE(vellico.waitForFinished(120000));
  EXPECT_EQ(vellico.exitCode(), 0)
      << arguments.join(' ').toStdString() << ": " << vellico.readAllStandardError().toStdString();
  return vellico.readAllStandardOutput();
}

TEST_F(FirefoxRoundTripTest, ThroughVellicosTablesNothingIsLost) {
  // A browser's file taken in by `vellico import`, given out by `vellico
  // export`, taken in by Firefox: every bookmark in its place again.
  const repository::Snapshot snapshot = collection();
  const std::string source = (temp_.path() / "source.html").string();
  const QByteArray html = writeNetscapeHtml(snapshot);
  ASSERT_EQ(replaceFileWhole(source, std::string_view(html.constData(), html.size())), "");
  const QString data = QString::fromStdString((temp_.path() / "data").string());
  runVellico({"import", "--data", data, QString::fromStdString(source)});
  const std::string exported = (temp_.path() / "exported.html").string();
  runVellico({"export", "--data", data, QString::fromStdString(exported)});
  tools::vstore::testing::expectSoundDataFiles(data.toStdString());

  startFirefox(QString::fromStdString(exported));
  awaitImportAndQuit(snapshot.bookmarks.size());
  EXPECT_EQ(seenInPlaces(placesFile()), expected(snapshot, true));

  // Firefox's own export imported again adds nothing: every bookmark is there.
  const QByteArray again = runVellico({"import", "--data", data, QString::fromStdString(exported)});
  EXPECT_TRUE(again.startsWith("Added: 0 bookmarks, 0 new folders")) << again.toStdString();
  tools::vstore::testing::expectSoundDataFiles(data.toStdString());
}

TEST_F(FirefoxRoundTripTest, ChromiumsFileThroughVellicoReachesFirefoxWhole) {
  // Chromium's own Bookmarks file, imported and exported by the program.
  const QString source = QStringLiteral(EXCHANGE_FIXTURES "/Bookmarks");
  const BookmarkFileReading chromium = readBookmarkFile(source);
  ASSERT_TRUE(chromium.file) << chromium.error.toStdString();
  const QString data = QString::fromStdString((temp_.path() / "data").string());
  runVellico({"import", "--data", data, source});
  const std::string exported = (temp_.path() / "exported.html").string();
  runVellico({"export", "--data", data, QString::fromStdString(exported)});
  startFirefox(QString::fromStdString(exported));
  // The file holds "Inside" twice in one folder; the import keeps one.
  const std::vector<Seen> kept = [&] {
    std::vector<Seen> all = expected(snapshotOf(chromium.file->batch), true);
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
  }();
  awaitImportAndQuit(kept.size());
  EXPECT_EQ(seenInPlaces(placesFile()), kept);
  tools::vstore::testing::expectSoundDataFiles(data.toStdString());
}

}  // namespace
}  // namespace vellico::app
