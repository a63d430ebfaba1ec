#include "app/windows/clipboard_monitor.h"

#include <string>
#include <utility>

#include "app/find/web_address.h"
#include "app/windows/capture_claim.h"
#include "app/windows/capture_window.h"
#include "app/windows/global_state.h"
#include "platform/desktop/clipboard.h"
#include "repository/field_text.h"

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
  openCaptureWindow(address);
}

}  // namespace

void markClipboardSeen() {
  globals().seenClipboardText = platform::desktopClipboard().text();
}

void clipboardCheck() {
  GlobalState& g = globals();
  if (g.monitorClip != 1) return;
  const QString text = platform::desktopClipboard().text();
  if (text.isEmpty() || text == g.seenClipboardText) return;
  // Seen before the window opens: whatever its end, the text is handled.
  g.seenClipboardText = text;
  // Another running copy saw it first: that copy offers it.
  if (!claimClipboardText(text)) return;
  // Every character kept: what 1252 cannot hold comes as a reference.
  copyData(platform::encodeFieldText(text));
}

void ignoreCopiedText(const QString& text) {
  // As a text offered once: left alone while the clipboard still holds it.
  globals().seenClipboardText = text;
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
