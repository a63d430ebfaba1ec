/*
 * Hands a failed internal check to a replaceable hook, standard error by default, and ends the
 * process with status 2 once the hook returns; a hook that throws unwinds into the caller instead.
 */
#include "store/internal_error.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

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

}  // namespace

InternalErrorHook setInternalErrorHook(InternalErrorHook hook) {
  InternalErrorHook previous = std::move(currentHook());
  // An empty hook restores the default, so internalError has something to call.
  currentHook() = hook ? std::move(hook) : InternalErrorHook(&reportToStderr);
  return previous;
}

std::string internalErrorText(int line) {
  return "Internal error : store line " + std::to_string(line);
}

void internalError(int line) {
  currentHook()(line, kInternalErrorCaption, internalErrorText(line));
  std::exit(2);
}

}  // namespace vellico::store
