#include "app/windows/global_state.h"

namespace vellico::app {

GlobalState& globals() {
  static GlobalState state;
  return state;
}

}  // namespace vellico::app
