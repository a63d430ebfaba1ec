/*
 * Keeps one program-wide optional name in a function-local static, created on first use; the
 * getter returns a copy, which a later set or clear does not change.
 */
#include "store/driver_options.h"

namespace vellico::store {
namespace {

std::optional<std::string>& transactionControlFile() {
  static std::optional<std::string> name;
  return name;
}

}  // namespace

std::optional<std::string> transactionControlFileOption() {
  return transactionControlFile();
}

void setTransactionControlFileOption(std::string name) {
  transactionControlFile() = std::move(name);
}

void clearTransactionControlFileOption() {
  transactionControlFile().reset();
}

}  // namespace vellico::store
