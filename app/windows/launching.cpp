#include "app/windows/launching.h"

#include <unistd.h>

#include <QString>
#include <string>

#include "app/windows/global_state.h"
#include "platform/desktop/ansi_text.h"
#include "platform/desktop/shell_launch.h"
#include "repository/field_text.h"
#include "ui/message_box.h"

namespace vellico::app {
namespace {

constexpr std::int16_t kShowNormal = 1;
constexpr platform::UINT kShowCurrent = 5;

std::string currentDirectory() {
  std::string path(4096, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) return {};
  path.resize(path.find('\0'));
  return path;
}

// `document` in UTF-8.
void showOpenFailure(const std::string& document, const std::string& reason) {
  ui::message(platform::encodeFieldText(
                  QString::fromUtf8(document.data(), static_cast<qsizetype>(document.size()))) +
                  " could not be opened: " + reason + ".",
              "Vellico", ui::MessageIcon::Exclamation, ui::kButtonOk, ui::kButtonOk);
}

}  // namespace

void shellOpen(QWidget* owner, std::string_view text) {
  ShellOpenBlock& block = globals().shellOpen;
  block.owner = owner;
  block.op = "open";
  block.file = text;
  block.path = currentDirectory();
  block.param = "";
  block.show = kShowNormal;
  const std::intptr_t result = platform::ShellExecuteA(
      0, block.op.c_str(), block.file.c_str(), block.param.c_str(), block.path.c_str(), block.show);
  block.returnHandle = static_cast<std::uint16_t>(result & 0xFFFF);
  if (result <= 32) showOpenFailure(platform::ansiToUtf8(text), platform::shellOpenFailure(result));
}

void reportFailedOpens() {
  for (const platform::FailedOpen& failed : platform::takeFailedOpens()) {
    showOpenFailure(failed.document, failed.reason);
  }
}

void goToQuorvex(QWidget* owner) {
  shellOpen(owner, kMakerHomePage);
}

void sendMail(QWidget* owner) {
  shellOpen(owner, kMailTo);
}

void launchEmailClient() {
  // The result is not examined; an empty setting starts nothing.
  const std::string commandLine(globals().emailClient.trimmed());
  platform::WinExec(commandLine.c_str(), kShowCurrent);
}

}  // namespace vellico::app
