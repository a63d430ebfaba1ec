// vstore: looks into the store's data files without the program.
#include <iostream>
#include <string>
#include <vector>

#include "tools/vstore/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  const int code = vellico::tools::vstore::runCommandLine(arguments, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
