// vellico import [--data DIR] FILE
// vellico export [--data DIR] FILE
#include "app/command_line_commands.h"
#include "app/command_line_error.h"

namespace vellico::app {

int runImport(const CommandOptions&) {
  throw CommandError("import is not wired yet");
}

int runExport(const CommandOptions&) {
  throw CommandError("export is not wired yet");
}

}  // namespace vellico::app
