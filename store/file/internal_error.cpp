/*
 * Ends the process after a failed check: the reporting functions choose a caption and text, and
 * one shared routine hands them to the replaceable hook, then exits with status 2. Process-wide
 * state steers this: the hook, the flag that endingAfterReport returns, and the path a
 * DecodingFile sets for its scope.
 */
#include "store/internal_error.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "runtime/os_error_text.h"

namespace vellico::store {
namespace {

void reportToStderr(int, const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}

InternalErrorHook& currentHook() {
  static InternalErrorHook hook = &reportToStderr;
  return hook;
}

bool ending = false;
const std::string* decodingPath = nullptr;

// Reports through the hook, then ends the process at once: what the
// operation changed stays uncommitted, and the disk keeps its last commit.
[[noreturn]] void reportAndEnd(int number, const char* caption, const std::string& text) {
  // Raised before the hook runs, so a commit started from inside the hook is refused by
  // commitPrepare.
  struct Ending {
    Ending() { ending = true; }
    // Only a hook that throws gets here before the end: it goes on.
    ~Ending() { ending = false; }
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;
  } marked;
  currentHook()(number, caption, text);
  // _exit flushes no stdio buffers and runs no destructors, so stderr is flushed by hand.
  std::fflush(stderr);
  ::_exit(2);
}

}  // namespace

InternalErrorHook setInternalErrorHook(InternalErrorHook hook) {
  InternalErrorHook previous = std::move(currentHook());
  // An empty hook brings back the stderr report, so reportAndEnd still has something to call.
  currentHook() = hook ? std::move(hook) : InternalErrorHook(&reportToStderr);
  return previous;
}

std::string internalErrorText(int line) {
  return "Internal error : store line " + std::to_string(line);
}

std::string damagedDataFileText(const std::string& path) {
  return "damaged data file: " + path;
}

void internalError(int line) {
  // Inside a DecodingFile scope the file is blamed: a zero slot length in walkLog is reported as
  // damage to that file.
  if (decodingPath != nullptr) damagedDataFile(*decodingPath, line);
  reportAndEnd(line, kInternalErrorCaption, internalErrorText(line));
}

void damagedDataFile(const std::string& path, int line) {
  reportAndEnd(line, kDamagedDataFileCaption, damagedDataFileText(path));
}

std::string heldDataFileText(const std::string& path) {
  return "another Vellico process holds the data files: " + path;
}

void heldDataFile(const std::string& path, int line) {
  reportAndEnd(line, kHeldDataFileCaption, heldDataFileText(path));
}

void unreadableDataFile(const std::string& path, int error) {
  reportAndEnd(InternalCheck::kReadFailed, kDamagedDataFileCaption,
               "cannot read data file: " + path + ": " + runtime::fileErrorText(error));
}

bool endingAfterReport() {
  return ending;
}

// Keeps the address, not a copy, so the string must outlive the scope; restoring the outer path at
// the end lets scopes nest.
DecodingFile::DecodingFile(const std::string& path) : outer_(decodingPath) {
  decodingPath = &path;
}

DecodingFile::~DecodingFile() {
  decodingPath = outer_;
}

}  // namespace vellico::store
