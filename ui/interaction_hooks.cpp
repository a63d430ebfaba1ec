/*
 * Keeps one process-wide hook and calls it synchronously at each reported waiting point; with none
 * set, reports do nothing.
 */
#include "ui/interaction_hooks.h"

#include <utility>

namespace vellico::ui {
namespace {

WaitingHook& hook() {
  static WaitingHook instance;
  return instance;
}

}  // namespace

void setWaitingHook(WaitingHook new_hook) {
  hook() = std::move(new_hook);
}

void notifyWaiting(const WaitingPoint& point) {
  if (hook()) hook()(point);
}

}  // namespace vellico::ui
