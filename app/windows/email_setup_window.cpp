#include "app/windows/email_setup_window.h"

#include <optional>
#include <string>

#include "app/windows/global_state.h"
#include "app/windows/procedure_frame.h"
#include "platform/desktop/ansi_text.h"
#include "platform/desktop/open_file_dialog.h"
#include "resources/resource_names.h"
#include "runtime/fixed_text.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

// The setting holds at most 1023 characters; the program keeps 500.
constexpr std::size_t kLongestSetting = 1023;
// What the command line's entry shows and takes.
constexpr std::size_t kEntryCharacters = 255;

class SetupWindow {
 public:
  void run();

 private:
  void handleEvent();
  void refreshWindow();
  void lookupFile();

  ui::Window* window_ = nullptr;
  runtime::CString<40> dosDialogHeader_;   // the open-file dialog's title
  runtime::CString<250> dosExtParameter_;  // the dialog's file-type filter
  // The chosen file: room for every character the entry takes, so a
  // chosen program is not stored with its path cut short.
  runtime::CString<kEntryCharacters + 1> dosTargetVariable_;
};

void SetupWindow::run() {
  ui::Window window(setupWindowDescription());
  window_ = &window;
  // A plain window: the request is taken and cleared; the response stays 2.
  ProcedureFrame frame;
  frame.takeRequest();
  frame.open(window);
  frame.run(window, {
                        .opened = [&] { window.select(SetupControl::kEmailClient); },
                        .own = [this] { handleEvent(); },
                    });
  frame.finish(window);
}

void SetupWindow::handleEvent() {
  GlobalState& g = globals();
  switch (window_->accepted()) {
    case SetupControl::kOkButton: {
      std::string value(g.emailClient.trimmed());
      if (value.size() > kLongestSetting) value.resize(kLongestSetting);
      // A failed write is not reported; the value stays in use for this run.
      writeSetting(kEmailClientKey, value);
      window_->postClose();
      break;
    }
    case SetupControl::kCancelButton:
      window_->postClose();
      break;
    case SetupControl::kLookupFile:
      lookupFile();
      break;
    default:
      break;
  }
}

void SetupWindow::refreshWindow() {
  if (window_->inAcceptAll()) return;
  window_->display();
}

void SetupWindow::lookupFile() {
  GlobalState& g = globals();
  if (!g.emailClient.trimmed().empty()) dosTargetVariable_ = g.emailClient.trimmed();
  dosDialogHeader_ = "Choose a File";
  dosExtParameter_ = "All Files|*.*";
  const std::optional<QString> chosen = platform::chooseExistingFile(
      window_->handle(), platform::ansiToQString(dosDialogHeader_.text()),
      platform::ansiToQString(dosExtParameter_.text()),
      platform::ansiToQString(dosTargetVariable_.text()));
  if (chosen) {
    // The entry holds what its field can; a longer path is cut.
    dosTargetVariable_ = platform::qStringToAnsi(*chosen);
    g.emailClient = dosTargetVariable_.text();
    refreshWindow();
  }
}

}  // namespace

ui::WindowDescription setupWindowDescription() {
  GlobalState& g = globals();
  ui::WindowDescription description;
  description.title = "E-Mail Setup";
  description.default_button = SetupControl::kOkButton;
  description.icon = resources::kProgramIcon;
  description.width = 185;
  description.height = 67;
  description.frame = {
      .system_menu = true, .minimize = true, .maximize = false, .resizable = false};
  description.controls = {
      ui::button(SetupControl::kOkButton, "OK", 144, 10, 35, 14),
      ui::fixedText(SetupControl::kString1, "E-Mail Client Setup", 5, 13)
          .withFont({.family = "Arial"}),
      ui::button(SetupControl::kCancelButton, "Cancel", 144, 28, 36, 14),
      // Its width ends before the "..." button beside it.
      ui::entry(SetupControl::kEmailClient,
                ui::TextVariable::fixed(g.emailClient.bytes().data(), g.emailClient.bytes().size()),
                kEntryCharacters, 5, 48, 145, 12),
      ui::button(SetupControl::kLookupFile, "...", 152, 48, 12, 12),
  };
  return description;
}

void openEmailSetupWindow() {
  SetupWindow window;
  window.run();
}

}  // namespace vellico::app
