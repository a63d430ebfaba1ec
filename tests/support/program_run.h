// Waits for a started program and collects what it said: the tests that run
// the real program judge it by its exit status and its two output streams.
#pragma once

#include <QProcess>
#include <sstream>
#include <string>
#include <vector>

namespace vellico::testing {

struct ProgramOutcome {
  int exitCode = -1;  // -1: crashed or hung
  std::string out;
  std::string err;

  // The lines written to standard error.
  std::vector<std::string> errorLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

// A program that has not ended within two minutes is killed and counts as
// hung: under the sanitizers on a busy machine a run is slow, not wrong.
inline ProgramOutcome finishProgram(QProcess& process) {
  ProgramOutcome result;
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    return result;
  }
  if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
  result.out = process.readAllStandardOutput().toStdString();
  result.err = process.readAllStandardError().toStdString();
  return result;
}

}  // namespace vellico::testing
