// The store's hooks as the program installs them: the internal-error report
// shows the "Runtime error" box, then the process ends with 2; a lock wait's
// peek lets queued work run.
#include "app/windows/desktop_hooks.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTimer>

#include "runtime/message_pump.h"
#include "store/internal_error.h"

namespace {

TEST(DesktopHooksTest, AnInternalErrorShowsTheRuntimeErrorBoxThenEndsWith2) {
  QProcess child;
  child.start(QStringLiteral(INTERNAL_ERROR_CHILD_PATH), {});
  ASSERT_TRUE(child.waitForFinished(30000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 2);
  EXPECT_EQ(child.readAllStandardOutput().toStdString(),
            "Runtime error|" + vellico::store::internalErrorText(41) + "\n");
}

TEST(DesktopHooksTest, ALockWaitsPeekLetsQueuedWorkRun) {
  vellico::app::installDesktopHooks();
  bool ran = false;
  QTimer::singleShot(0, [&ran] { ran = true; });
  vellico::runtime::peekMessages();
  EXPECT_TRUE(ran);
  vellico::runtime::setMessagePeekHook({});
  vellico::store::setInternalErrorHook({});
}

}  // namespace
