// The program's icon in the desktop's tray, over QSystemTrayIcon: a picture
// and a tip, and the mouse on it as signals.
//
// The signals are queued: a receiver runs once the event that caused it has
// been delivered, so it may hide the icon. Where the icon is an X11 window in
// the tray (XEmbed), a press gives pressed(), a second press in quick
// succession doubleClicked(), and the release over the icon clicked(); a
// release away from it nothing. Where a tray host activates the icon itself
// (a StatusNotifierItem host on D-Bus), only the host's activation is known:
// a click gives clicked() when the host reports it, a double click
// doubleClicked(Qt::LeftButton).
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QSystemTrayIcon;

namespace vellico::platform {

class TrayIcon : public QObject {
  Q_OBJECT

 public:
  // Shows the icon; false, with nothing shown, when the desktop has no tray
  // or the icon is shown already.
  virtual bool show(const QIcon& picture, const QString& tip) = 0;
  // Takes the icon out of the tray; the next show() puts a new one there.
  virtual void hide() = 0;
  virtual bool isShown() const = 0;

 signals:
  void pressed(Qt::MouseButton button);
  void doubleClicked(Qt::MouseButton button);
  void clicked(Qt::MouseButton button);
};

class QtTrayIcon : public TrayIcon {
  Q_OBJECT

 public:
  // REQUIRES: a QApplication exists; GUI thread.
  explicit QtTrayIcon(QObject* parent = nullptr);
  ~QtTrayIcon() override;

  bool show(const QIcon& picture, const QString& tip) override;
  void hide() override;
  bool isShown() const override;

  // The icon Qt shows while shown, else nullptr; for tests.
  QSystemTrayIcon* systemIcon() const;
  // Lets show() proceed on platforms without a tray (offscreen tests).
  static void assumeTrayAvailable(bool available);

  // The icon window's mouse, and the host's activations (tray_icon.cpp).
  enum class ButtonAction { kPress, kDoubleClick, kRelease };
  void onIconWindowButton(QWidget* window, Qt::MouseButton button, ButtonAction action, QPoint at);
  void onActivated(int reason);
  QWidget* iconWindow() const { return iconWindow_; }
  void adoptIconWindow(QWidget* window) { iconWindow_ = window; }

 private:
  void post(void (TrayIcon::*signal)(Qt::MouseButton), Qt::MouseButton button);

  QPointer<QSystemTrayIcon> icon_;
  // On X11 the icon is a small window of Qt's own in the tray host; known
  // once it has been pressed.
  QPointer<QWidget> iconWindow_;
};

// The icon the program shows: a Qt one unless a test put another in its
// place. REQUIRES: as QtTrayIcon, for the Qt one.
TrayIcon& desktopTrayIcon();

// Puts `icon` in the Qt one's place (nullptr: the Qt one again); returns the
// one it replaces, or nullptr for the Qt one.
TrayIcon* replaceDesktopTrayIcon(TrayIcon* icon);

}  // namespace vellico::platform
