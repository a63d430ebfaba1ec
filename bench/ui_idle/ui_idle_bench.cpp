// CPU seconds per minute of wall time that an idle window costs while its
// 10 ms timer runs, as the main window's does, beside the floor of a bare Qt
// timer and the nested event loop per tick that windows once waited in. The
// loop must sleep between ticks: the goal is well under 0.6 s per minute
// (1% of a core).
//
//   QT_QPA_PLATFORM=offscreen build/bench/ui_idle/ui_idle_bench
//   VELLICO_IDLE_SECONDS=60 ... for a full minute (default 5 s).
//
// Instructions per tick, stable where CPU time on a shared machine is not:
// only the ticking part of each case is counted (the `ticks` counter says
// how many ticks it had), e.g.
//
//   VELLICO_IDLE_SECONDS=2 valgrind --tool=callgrind
//     --toggle-collect='*measuredTicks*' build/bench/ui_idle/ui_idle_bench
//     --benchmark_filter=BM_IdleWindowWithTimer/
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/desktop/clipboard.h"
#include "ui/window.h"

namespace {

using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

Clock::duration idleTime() {
  const char* text = std::getenv("VELLICO_IDLE_SECONDS");
  int seconds = text != nullptr ? std::atoi(text) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 5);
}

// Runs `ticking` (which returns its number of ticks) and reports its cost.
template <typename Ticking>
void measure(benchmark::State& state, Ticking ticking) {
  double cpu_start = processCpuSeconds();
  auto start = Clock::now();
  long ticks = ticking();
  double cpu = processCpuSeconds() - cpu_start;
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.counters["cpu_s_per_min"] = cpu / seconds * 60.0;
  state.counters["ticks_per_s"] = static_cast<double>(ticks) / seconds;
  state.counters["ticks"] = static_cast<double>(ticks);
}

// The ticks of a window like the main one for the idle time; with
// `read_clipboard` every tick reads the clipboard text and compares it as
// the clipboard check does.
[[gnu::noinline]] long measuredTicksOfAWindow(vellico::ui::Window& window, bool read_clipboard,
                                              const QString& last_skipped, long& offers) {
  using vellico::ui::Event;
  long ticks = 0;
  const auto end = Clock::now() + idleTime();
  while (window.accept()) {
    if (window.event() != Event::Timer) continue;
    ++ticks;
    if (read_clipboard) {
      const QString text = vellico::platform::desktopClipboard().text();
      if (!text.isEmpty() && text != last_skipped && text.startsWith("http")) ++offers;
    }
    if (Clock::now() >= end) window.postClose();
  }
  return ticks;
}

// `skipped` is put on the clipboard and taken as the text the user last
// skipped, the usual state after a capture: each tick then compares a whole
// address.
void idleWindow(benchmark::State& state, bool read_clipboard, const std::string& skipped = {}) {
  using namespace vellico::ui;
  MemoryList<std::string> lines;
  lines.add("           Right Click to Edit or Delete");
  WindowDescription description;
  description.title = "Vellico";
  description.width = 157;
  description.height = 201;
  description.timer = 1;
  description.menus = {{"Setup", {MenuItem::item(1, "Exit")}}};
  description.controls = {
      tree(2, bindList(lines, [](const std::string& l) { return ListRow{l}; }), 3, 28, 150, 170)};
  for (auto _ : state) {
    Window window(description);
    window.open();
    if (!skipped.empty()) QGuiApplication::clipboard()->setText(QString::fromStdString(skipped));
    long offers = 0;
    // Measured from the first tick on: opening the window is not idling.
    while (window.accept() && window.event() != Event::Timer) {
    }
    const QString seen = QString::fromStdString(skipped);
    measure(state, [&] { return measuredTicksOfAWindow(window, read_clipboard, seen, offers); });
    window.close();
    if (!skipped.empty()) QGuiApplication::clipboard()->clear();
    benchmark::DoNotOptimize(offers);
  }
}

void BM_IdleWindowWithTimer(benchmark::State& state) {
  idleWindow(state, false);
}
void BM_IdleWindowWithTimerAndClipboardCheck(benchmark::State& state) {
  idleWindow(state, true);
}
void BM_IdleWindowWithTimerAndSkippedAddress(benchmark::State& state) {
  idleWindow(state, true, "https://www.example.org/articles/2026/12/a-long-enough-address.html");
}

// The floor: a bare Qt timer of 10 ms in a Qt event loop, nothing else.
[[gnu::noinline]] long measuredTicksOfABareTimer() {
  QEventLoop loop;
  QTimer timer;
  long ticks = 0;
  const auto end = Clock::now() + idleTime();
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    if (Clock::now() >= end) loop.quit();
  });
  timer.start(10);
  loop.exec();
  return ticks;
}

void BM_BareQtTimer(benchmark::State& state) {
  for (auto _ : state) measure(state, measuredTicksOfABareTimer);
}

// How windows once waited: a nested event loop entered for every event and
// left when the timer's tick came.
[[gnu::noinline]] long measuredTicksOfANestedLoopPerTick() {
  QEventLoop loop;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(10);
  long ticks = 0;
  for (const auto end = Clock::now() + idleTime(); Clock::now() < end; ++ticks) loop.exec();
  return ticks;
}

void BM_NestedLoopPerTick(benchmark::State& state) {
  for (auto _ : state) measure(state, measuredTicksOfANestedLoopPerTick);
}

BENCHMARK(BM_BareQtTimer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_NestedLoopPerTick)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleWindowWithTimer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleWindowWithTimerAndClipboardCheck)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_IdleWindowWithTimerAndSkippedAddress)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
