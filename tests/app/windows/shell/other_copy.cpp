// Another copy of the program on the same folder, for tests: works on the
// folder table in its current directory through the store, as a second
// running Vellico would.
//   other_copy add NAME   adds the folder NAME; exit 0 when stored
//   other_copy list       prints the folder names in key order, one a line
#include <cstdio>
#include <cstring>

#include "data/table_declarations.h"
#include "runtime/error_state.h"
#include "store/operations.h"

namespace {

int lastError() {
  return vellico::runtime::errorState().code();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vellico;
  const bool add = argc == 3 && std::strcmp(argv[1], "add") == 0;
  const bool list = argc == 2 && std::strcmp(argv[1], "list") == 0;
  if (!add && !list) {
    std::fputs("usage: other_copy add NAME | list\n", stderr);
    return 2;
  }
  store::Open(data::folderTable, data::kTableOpenMode);
  if (lastError() != 0) return 3;
  int result = 0;
  if (add) {
    data::folFolder() = argv[2];
    store::Add(data::folderTable);
    if (lastError() != 0) result = 4;
  } else {
    store::SetKey(data::folKeyFolder);
    for (store::Next(data::folderTable); lastError() == 0; store::Next(data::folderTable)) {
      const std::string_view name = data::folFolder().trimmed();
      std::printf("%.*s\n", static_cast<int>(name.size()), name.data());
    }
  }
  store::Close(data::folderTable);
  return result;
}
