#include "app/windows/help_viewer.h"

#include "app/windows/global_state.h"
#include "app/windows/help_viewer_reading.h"
#include "app/windows/procedure_frame.h"
#include "data/standard_warning.h"
#include "data/warning_numbers.h"
#include "resources/resource_names.h"
#include "runtime/fixed_text.h"
#include "ui/message_box.h"
#include "ui/window.h"

namespace vellico::app {
namespace {

using ui::Event;

ui::WindowDescription viewWindowDescription(const HelpLines& lines) {
  ui::WindowDescription description;
  description.title = "Vellico";
  description.icon = resources::kProgramIcon;
  description.x = 3;
  description.width = 245;
  description.height = 136;
  // It can be made larger and maximised: the list grows with it, so a long
  // text is read in a window of the user's size.
  description.frame = {.system_menu = true, .minimize = true, .maximize = true, .resizable = true};
  description.controls = {
      ui::list(HelpControl::kAsciiBox,
               ui::bindList(lines,
                            [](const HelpLine& line) {
                              return ui::ListRow{.text = std::string(line.trimmed())};
                            }),
               4, 5, 236, 110)
          .withFont({.family = "FixedSys", .points = 9, .fixedPitch = true})
          .following(ui::kGrowsWide | ui::kGrowsHigh),
      ui::button(HelpControl::kClose, "&Close", 105, 120, 35, 10)
          .following(ui::kMovesDown | ui::kStaysCentred),
  };
  return description;
}

ui::WindowDescription progressWindowDescription(std::uint8_t& thermometer) {
  ui::WindowDescription description;
  description.title = "Progress...";
  description.width = 142;
  description.height = 59;
  description.frame = {
      .system_menu = false, .minimize = false, .maximize = false, .resizable = false};
  description.timer = 1;  // every 10 milliseconds
  description.controls = {
      ui::progressBar(ProgressControl::kThermometer, ui::NumberVariable::of(thermometer), 0, 100,
                      15, 15, 111, 12),
      ui::fixedText(ProgressControl::kUserString, "", 0, 3, 141, 10),
      ui::fixedText(ProgressControl::kPctText, "0% Completed", 0, 30, 141, 10),
      ui::button(ProgressControl::kCancel, "Cancel", 45, 42, 50, 15),
  };
  return description;
}

// The procedure's locals and routines.
class HelpViewer {
 public:
  HelpViewer() : reading_(globals().asciiFileName.c_str()) {}

  void run();

 private:
  void refreshWindow();
  void fillQueue();
  void readWithProgress();

  HelpLines queueAscii_;                 // the lines the list shows
  runtime::String<80> fileName_;         // the file to show
  runtime::String<80> currentFileName_;  // the file the lines were read from
  HelpFileReading reading_;
  ui::Window* viewWindow_ = nullptr;
};

void HelpViewer::run() {
  ui::Window viewWindow(viewWindowDescription(queueAscii_));
  viewWindow_ = &viewWindow;
  // A plain window: the request is taken and cleared; the response stays 2.
  ProcedureFrame frame;
  frame.takeRequest();
  frame.open(viewWindow);
  frame.run(viewWindow, {
                            .refresh = [this] { refreshWindow(); },
                            .opened = [&] { viewWindow.select(HelpControl::kAsciiBox); },
                            .own =
                                [&] {
                                  if (viewWindow.accepted() == HelpControl::kClose)
                                    viewWindow.postClose();
                                },
                        });
  frame.finish(viewWindow);
}

void HelpViewer::refreshWindow() {
  if (viewWindow_->inAcceptAll()) return;
  fileName_ = resources::kHelpFile;
  // Loaded on the first refresh only; focus changes do not read it again.
  if (runtime::compareText(fileName_.text(), currentFileName_.text()) != 0) {
    globals().asciiFileName = fileName_.trimmed();
    fillQueue();
    currentFileName_ = fileName_;
  }
  viewWindow_->display();
}

void HelpViewer::fillQueue() {
  queueAscii_.clear();
  if (globals().asciiFileName.text().empty()) {
    viewWindow_->disable(HelpControl::kAsciiBox);
    return;
  }
  viewWindow_->enable(HelpControl::kAsciiBox);
  if (reading_.open() != 0) {
    viewWindow_->disable(HelpControl::kAsciiBox);
    data::standardWarning(data::WarningNumber::kFileLoadFailed, fileName_);
    return;
  }
  viewWindow_->enable(HelpControl::kAsciiBox);
  if (reading_.fileSize() == 0) {
    reading_.close();
    viewWindow_->disable(HelpControl::kAsciiBox);
    data::standardWarning(data::WarningNumber::kFileHoldsNoText, fileName_);
    return;
  }
  readWithProgress();
  reading_.close();
}

void HelpViewer::readWithProgress() {
  ui::Window progressWindow(progressWindowDescription(reading_.thermometer()));
  progressWindow.open();
  reading_.resetProgress();
  progressWindow.setTitle("Reading File");
  progressWindow.setText(ProgressControl::kPctText, "0% Completed");
  progressWindow.setText(ProgressControl::kUserString, "");
  progressWindow.display(ProgressControl::kThermometer);

  while (progressWindow.accept()) {
    switch (progressWindow.event()) {
      case Event::OpenWindow:
        reading_.start();
        break;
      case Event::Timer: {
        const bool wholeFileRead = reading_.readSlice(queueAscii_);
        if (reading_.updateProgress()) {
          progressWindow.setText(ProgressControl::kPctText, reading_.percentText());
          progressWindow.display(ProgressControl::kThermometer);
          progressWindow.display(ProgressControl::kPctText);
        }
        if (wholeFileRead) progressWindow.postClose();
        break;
      }
      default:
        break;
    }
    if (progressWindow.accepted() == ProgressControl::kCancel &&
        data::standardWarning(data::WarningNumber::kConfirmStopLoading, fileName_) ==
            ui::kButtonOk) {
      progressWindow.postClose();
    }
  }
  progressWindow.close();
}

}  // namespace

void showHelpViewer() {
  HelpViewer viewer;
  viewer.run();
}

}  // namespace vellico::app
