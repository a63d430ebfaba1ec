#include "app/windows/clipboard_monitor.h"

#include <string>
#include <utility>

#include "app/find/web_address.h"
#include "app/windows/capture_window.h"
#include "app/windows/global_state.h"
#include "platform/desktop/clipboard_text.h"
#include "runtime/fixed_text.h"

namespace vellico::app {
namespace {

testing::Capture& captureReplacement() {
  static testing::Capture capture;
  return capture;
}

// Opens the capture window for a web address. The tree is not rebuilt here; it is when the main
// window next gains focus.
void copyData(const std::string& text) {
  if (!isWebAddress(text)) return;
  if (captureReplacement()) {
    captureReplacement()();
    return;
  }
  // A copy: the window may outlive the clipboard's text.
  const std::string address = text;
  if (openCaptureWindow(address) == CaptureEnd::Closed) globals().closedCapture = address;
}

}  // namespace

void clipboardCheck() {
  GlobalState& g = globals();
  if (g.monitorClip != 1) return;
  // Read once per tick: every test below looks at the same text. No copy:
  // the text is only looked at before the capture window can run.
  const std::string& text = platform::clipboardTextCopy();
  // A window closed without a decision is not opened again for its text
  // until the clipboard has held something else.
  if (!globals().closedCapture.empty()) {
    if (text == globals().closedCapture) return;
    globals().closedCapture.clear();
  }
  if (text.empty()) return;
  // The skipped text is kept to its first 2000 characters of a skipped text; a longer
  // text is known by those, or Skip could never put it to rest and the
  // capture window would open again at every tick.
  const std::string_view known = std::string_view(text).substr(0, g.clipTemp.text().size());
  if (runtime::textEquals(known, g.clipTemp.text())) return;
  copyData(text);
}

void ignoreCopiedText(std::string text) {
  // As a capture window closed without a decision: left alone while the
  // clipboard still holds it.
  globals().closedCapture = std::move(text);
}

void toggleMonitoring() {
  GlobalState& g = globals();
  g.monitorClip = g.monitorClip == 1 ? 0 : 1;
  matchMonitorLabel();
}

void matchMonitorLabel() {
  GlobalState& g = globals();
  g.autoMonitor = g.monitorClip == 1 ? kAutoMonitorOn : kAutoMonitorOff;
}

namespace testing {
Capture setCapture(Capture capture) {
  return std::exchange(captureReplacement(), std::move(capture));
}
}  // namespace testing

}  // namespace vellico::app
