// A stand-in program for launch tests: records where it ran and what it was
// given. Writes <$VELLICO_TEST_RECORD_DIR>/run-<pid> holding its current
// directory, the QT_QPA_PLATFORM it inherited ("(unset)" when none) and then
// each argument after argv[0], each ended by a NUL byte.
// The record appears at once (written aside, then renamed).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  const char* folder = std::getenv("VELLICO_TEST_RECORD_DIR");
  if (folder == nullptr) return 2;
  std::string record;
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return 3;
  record += cwd;
  record += '\0';
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  record += platform != nullptr ? platform : "(unset)";
  record += '\0';
  for (int i = 1; i < argc; ++i) {
    record += argv[i];
    record += '\0';
  }
  const std::string name = std::string(folder) + "/run-" + std::to_string(::getpid());
  std::FILE* out = std::fopen((name + ".part").c_str(), "wb");
  if (out == nullptr) return 4;
  const bool written = std::fwrite(record.data(), 1, record.size(), out) == record.size();
  if (std::fclose(out) != 0 || !written) return 5;
  return std::rename((name + ".part").c_str(), name.c_str()) == 0 ? 0 : 6;
}
