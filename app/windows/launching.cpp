#include "app/windows/launching.h"

#include <unistd.h>

#include <QString>
#include <string>

#include "app/windows/global_state.h"
#include "platform/desktop/ansi_text.h"
#include "platform/desktop/launcher.h"
#include "repository/field_text.h"
#include "ui/message_box.h"

namespace vellico::app {
namespace {

constexpr std::int16_t kShowNormal = 1;
// The block's result, in the numbers it has always held: above 32 when the
// opener started.
constexpr std::uint16_t kOpenerStarted = 42;
constexpr std::uint16_t kOpenerNotStarted = 2;

std::string currentDirectory() {
  std::string path(4096, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) return {};
  path.resize(path.find('\0'));
  return path;
}

void showOpenFailure(const QString& document, const QString& reason) {
  ui::message(platform::encodeFieldText(document + QStringLiteral(" could not be opened: ") +
                                        reason + QLatin1Char('.')),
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
  const QString document = platform::ansiToQString(block.file.text());
  const platform::LaunchOutcome opened =
      platform::desktopLauncher().open(document, platform::ansiToQString(block.path.text()));
  block.returnHandle = opened.started ? kOpenerStarted : kOpenerNotStarted;
  if (!opened.started) showOpenFailure(document, opened.whyNot);
}

void reportFailedOpens() {
  for (const platform::FailedOpen& failed : platform::desktopLauncher().takeFailedOpens()) {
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
  platform::desktopLauncher().run(platform::ansiToQString(commandLine));
}

}  // namespace vellico::app
