#include "ui/window_timer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>
#include <utility>

#ifdef VELLICO_HAVE_GLIB
#include <glib.h>
#endif

namespace vellico::ui {

#ifdef VELLICO_HAVE_GLIB

struct WindowTimer::Source {
  GSource base;  // first: GLib hands out the whole block as a GSource
  gint64 next;   // monotonic time of the next tick, in microseconds
  gint64 interval;
  const std::function<void()>* on_tick;
};

namespace {

gboolean dispatchTick(GSource* source, GSourceFunc, gpointer) {
  auto* tick = reinterpret_cast<WindowTimer::Source*>(source);
  tick->next += tick->interval;
  const gint64 now = g_source_get_time(source);
  if (tick->next < now) tick->next = now + tick->interval;
  g_source_set_ready_time(source, tick->next);
  // Last: the window may stop the timer from here.
  (*tick->on_tick)();
  return G_SOURCE_CONTINUE;
}

// Qt keeps coarse timers up to this interval precise.
constexpr std::chrono::milliseconds kLongestPreciseInterval{20};

// Ready by its ready time alone, so no prepare or check of its own.
GSourceFuncs tickFunctions = {nullptr, nullptr, &dispatchTick, nullptr, nullptr, nullptr};

// Qt's GLib dispatcher of the main thread iterates the default context.
bool dispatcherRunsOnGlib() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  return dispatcher != nullptr && dispatcher->inherits("QEventDispatcherGlib") &&
         QCoreApplication::instance() != nullptr &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

#else

struct WindowTimer::Source {};

#endif

WindowTimer::WindowTimer(std::function<void()> on_tick) : on_tick_(std::move(on_tick)) {
  QObject::connect(&qt_timer_, &QTimer::timeout, &qt_timer_, [this] { on_tick_(); });
}

WindowTimer::~WindowTimer() {
  stop();
}

void WindowTimer::start(std::chrono::milliseconds interval) {
  stop();
  interval_ = interval;
#ifdef VELLICO_HAVE_GLIB
  if (interval <= kLongestPreciseInterval && dispatcherRunsOnGlib()) {
    GSource* source = g_source_new(&tickFunctions, sizeof(Source));
    source_ = reinterpret_cast<Source*>(source);
    source_->interval = std::chrono::microseconds(interval).count();
    source_->next = g_get_monotonic_time() + source_->interval;
    source_->on_tick = &on_tick_;
    g_source_set_ready_time(source, source_->next);
    g_source_attach(source, g_main_context_default());
    return;
  }
#endif
  qt_timer_.start(interval);
}

void WindowTimer::stop() {
#ifdef VELLICO_HAVE_GLIB
  if (source_ != nullptr) {
    g_source_destroy(&source_->base);
    g_source_unref(&source_->base);
    source_ = nullptr;
  }
#endif
  qt_timer_.stop();
}

bool WindowTimer::isActive() const {
  return source_ != nullptr || qt_timer_.isActive();
}

}  // namespace vellico::ui
