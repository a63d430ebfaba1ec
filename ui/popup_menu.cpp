/*
 * Builds a throwaway menu from a "|"-separated string, runs it at the mouse and turns the chosen
 * action back into its item number.
 */
#include "ui/popup_menu.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>

#include "ui/interaction_hooks.h"
#include "ui/shown_text.h"

namespace vellico::ui {

int popup(std::string_view items) {
  QMenu menu;
  int number = 0;
  const QStringList texts = shownText(items).split(QLatin1Char('|'));
  for (QString text : texts) {
    // Items often come from fixed-width texts: their blank padding is not
    // part of the label.
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    if (text == QLatin1String("-")) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(text);
    // Separators never get here, so "Open|-|Close" numbers Open 1 and Close 2.
    action->setData(++number);
  }
  QPointer<QWidget> active = QApplication::activeWindow();
  notifyWaiting({Waiting::PopupMenu, nullptr, &menu});
  QAction* chosen = menu.exec(QCursor::pos());
  if (!active.isNull() && active->isVisible() && !active->isActiveWindow()) {
    active->activateWindow();
  }
  // Numbering starts at 1, which leaves 0 free for a dismissed menu.
  return chosen != nullptr ? chosen->data().toInt() : 0;
}

}  // namespace vellico::ui
