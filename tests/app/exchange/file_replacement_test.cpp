// Replacing a file whole or not at all: on a full disk, through links, over
// what is not a file. The old file stays as it was after every failure and
// no temporary file is left beside it.
#include "app/exchange/file_replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace vellico::app {
namespace {

namespace fs = std::filesystem;

// A file that is missing or can't be opened gives an empty string rather than an error, so a check
// against a non-empty text also fails when the file is gone.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Directory iteration has no fixed order, hence the sort: the lists can then be compared whole.
// That comparison is how the tests notice a leftover temporary file, whatever it is called.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> all;
  for (const auto& entry : fs::directory_iterator(folder)) {
    all.push_back(entry.path().filename().string());
  }
  std::sort(all.begin(), all.end());
  return all;
}

constexpr uid_t kOtherUser = 65534;  // nobody

// googletest builds a new fixture object for each test, so each starts in its own folder. `temp_`
// must stay declared before `folder_`, which is initialised from it.
class FileReplacementTest : public ::testing::Test {
 protected:
  testing::TempFolder temp_{"replace"};
  fs::path folder_ = temp_.path();
  std::string file(const char* name) const { return (folder_ / name).string(); }
};

TEST_F(FileReplacementTest, WritesANewFileAndReplacesAnOldOneKeepingItsMode) {
  EXPECT_EQ(replaceFileWhole(file("new.html"), "new"), "");
  EXPECT_EQ(contents(file("new.html")), "new");
  // The process's umask can only be read by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat made {};
  ASSERT_EQ(::stat(file("new.html").c_str(), &made), 0);
  // A new file gets the mode that plain creation would give: with a umask of 022, 0666 & ~022 is
  // 0644.
  EXPECT_EQ(made.st_mode & 07777, 0666 & ~mask);

  temp_.write("old.html", "old contents");
  ::chmod(file("old.html").c_str(), 0640);
  // Starting at 0 makes the callback's first report exceed 0, and each later one must exceed the
  // report before it. If the callback were never called, this would stay 0 and the check against
  // the full size would fail.
  std::size_t lastWritten = 0;
  const std::string big(600 * 1024, 'b');
  EXPECT_EQ(replaceFileWhole(file("old.html"), big,
                             [&](std::size_t written, std::size_t total) {
                               EXPECT_EQ(total, big.size());
                               EXPECT_GT(written, lastWritten);
                               lastWritten = written;
                             }),
            "");
  EXPECT_EQ(lastWritten, big.size());
  EXPECT_EQ(contents(file("old.html")), big);
  struct stat replaced {};
  ASSERT_EQ(::stat(file("old.html").c_str(), &replaced), 0);
  // Under the common umask of 022 a newly made file would have 0644, so 0640 here shows that the
  // old file's mode was carried over.
  EXPECT_EQ(replaced.st_mode & 07777, 0640u);
  EXPECT_EQ(names(folder_), (std::vector<std::string>{"new.html", "old.html"}));
}

TEST_F(FileReplacementTest, WritesThroughOnlyALinkTheUserOwnsToAFileTheUserOwns) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    std::function<void()> make;  // makes "link" (and what it names)
    // The expected start of the error text; what follows it is not compared.
    const char* refusal;         // empty: written through
    bool needsRoot;
  };
  const Case cases[] = {
      {"own link to own file",
       [&] {
         temp_.write("target.html", "old");
         fs::create_symlink("target.html", file("link"));
       },
       "", false},
      {"link to nothing", [&] { fs::create_symlink("missing.html", file("link")); },
       "is a symbolic link to a file that does not exist", false},
      {"link to a folder",
       [&] {
         fs::create_directory(file("target.html"));
         fs::create_symlink("target.html", file("link"));
       },
       "is a symbolic link to something that is not a file", false},
      {"link owned by another user",
       [&] {
         temp_.write("target.html", "old");
         fs::create_symlink("target.html", file("link"));
         // `lchown` changes the link itself, where `chown` would follow it and change the target.
         // The target stays the user's own, so only the link's owner can be the ground for
         // refusal.
         ASSERT_EQ(::lchown(file("link").c_str(), kOtherUser, kOtherUser), 0);
       },
       "is a symbolic link owned by another user", true},
      {"own link to another user's file",
       [&] {
         temp_.write("target.html", "old");
         // The reverse of the case above: the target is given away, while the link made next
         // belongs to the user.
         ASSERT_EQ(::chown(file("target.html").c_str(), kOtherUser, kOtherUser), 0);
         fs::create_symlink("target.html", file("link"));
       },
       "is a symbolic link to a file owned by another user", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only root may give a file to another user. `continue` passes over this one case, where
    // GTEST_SKIP would end the whole test.
    if (c.needsRoot && !root) {
      std::printf("skipped \"%s\": making another user's file needs root\n", c.what);
      continue;
    }
    // `remove_all` deletes a link without following it, accepts a name that does not exist, and
    // also clears the folder that an earlier case made as the target.
    fs::remove_all(file("link"));
    fs::remove_all(file("target.html"));
    c.make();
    // Taken after `make`, so it includes the link and any target. An equal list afterwards means
    // that no temporary file remains and, for the link to nothing, that the missing target was not
    // created.
    const std::vector<std::string> before = names(folder_);
    const std::string error = replaceFileWhole(file("link"), "new");
    EXPECT_TRUE(fs::is_symlink(file("link")));  // the link stays a link either way
    if (*c.refusal == '\0') {
      EXPECT_EQ(error, "");
      EXPECT_EQ(contents(file("target.html")), "new");
    } else {
      // `rfind` with position 0 can match only at the very start, so this is a prefix test.
      EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << error;
      // False for the case without a target and for the one whose target is a folder; neither has
      // old contents to compare.
      if (fs::is_regular_file(file("target.html"))) {
        EXPECT_EQ(contents(file("target.html")), "old");
      }
    }
    EXPECT_EQ(names(folder_), before);
  }
}

TEST_F(FileReplacementTest, RefusesWhatIsNotAFile) {
  fs::create_directory(file("folder"));
  EXPECT_EQ(replaceFileWhole(file("folder"), "x"), "is a folder");
  EXPECT_EQ(replaceFileWhole("/dev/null", "x"), "is not a regular file");
  EXPECT_EQ(replaceFileWhole(file("no-such-folder/x.html"), "x"), "No such file or directory");
  // The refused write into the missing folder must not have created that folder.
  EXPECT_EQ(names(folder_), (std::vector<std::string>{"folder"}));
}

// Runs `body` in a child process and returns its exit status (77: skipped).
int inChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  // `_exit` runs no destructors or exit handlers, so the child's copy of the fixture is not torn
  // down while the parent still uses the folder. Failed expectations in the child would not reach
  // the parent's googletest, so bodies report through their return value.
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal gives 128 plus its number, as in a shell: signal 11 gives 139,
  // which no body here returns.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(FileReplacementTest, AFileSizeLimitMidWayLeavesTheOldFileAlone) {
  temp_.write("old.html", "old contents");
  const std::string target = file("old.html");
  // The kernel cuts the write short at the limit, then refuses the rest.
  const int status = inChild([&] {
    // The default action of SIGXFSZ ends the process. Once it is ignored, the write past the limit
    // fails with an error that the replacement can handle and report.
    std::signal(SIGXFSZ, SIG_IGN);
    // 64 KB against the 1 MB to be written, so the failure comes after part of the data. The limit
    // binds only the child, and the parent checks the folder without it.
    const rlimit limit{64 * 1024, 64 * 1024};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
    const std::string error = replaceFileWhole(target, std::string(1 << 20, 'n'));
    return error == "File too large" ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(contents(target), "old contents");
  EXPECT_EQ(names(folder_), (std::vector<std::string>{"old.html"}));
}

// Enters a mount namespace of its own (with a user namespace when not root);
// false where the system does not allow it.
bool ownMountNamespace() {
  // Both ids are read before `unshare`: in a new user namespace they show as the overflow id until
  // the maps are written.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
    // The kernel refuses an unprivileged process's gid_map until setgroups is denied, so this
    // comes first. Each temporary stream is closed at the end of its statement, which writes its
    // text out before the next file is opened.
    std::ofstream("/proc/self/setgroups") << "deny";
    // Maps one id: user 1000 writes "0 1000 1" and becomes root inside the namespace, which the
    // mounts need.
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  } else if (uid != 0 || ::unshare(CLONE_NEWNS) != 0) {
    return false;
  }
  // Makes every mount private, so that mounts made later do not spread back to the parent's
  // namespace where the root is shared.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

TEST_F(FileReplacementTest, AFullDiskLeavesTheOldFileAlone) {
  const std::string disk = file("disk");
  fs::create_directory(disk);
  const int status = inChild([&] {
    if (!ownMountNamespace()) return 77;
    // 128 KB of room takes the old file but not the 1 MB replacement. The mount lives in the
    // child's namespace and goes with it, so the contents and names must be checked inside the
    // child.
    if (::mount("vellico-test", disk.c_str(), "tmpfs", 0, "size=128k") != 0) return 77;
    const std::string target = disk + "/old.html";
    std::ofstream(target) << "old contents";
    const std::string error = replaceFileWhole(target, std::string(1 << 20, 'n'));
    // Each check has its own exit status, which tells the parent which one failed.
    if (error != "No space left on device") return 1;
    if (contents(target) != "old contents") return 2;
    if (names(disk) != std::vector<std::string>{"old.html"}) return 3;
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no tmpfs can be mounted here (needs a mount namespace)";
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace vellico::app
