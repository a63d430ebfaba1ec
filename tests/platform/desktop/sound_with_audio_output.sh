#!/usr/bin/env bash
# Runs the sound tests with a private PulseAudio server whose only output is a
# null sink, so that a good file takes the playing path rather than the beep.
# Skips (exit 77) when pulseaudio is not installed.
# Usage: sound_with_audio_output.sh <platform_desktop_tests>
set -u
tests=${1:?usage: sound_with_audio_output.sh <platform_desktop_tests>}
if ! command -v pulseaudio >/dev/null 2>&1; then
  echo "SKIP: pulseaudio is not installed (tools/install-deps.sh installs it)"
  exit 77
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$runtime"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$runtime HOME=$runtime
unset PULSE_SERVER DBUS_SESSION_BUS_ADDRESS
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  -L "module-null-sink sink_name=vellico_test_output" -L module-native-protocol-unix \
  >"$runtime/pulseaudio.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  [ -S "$runtime/pulse/native" ] && break
  sleep 0.1
done
if [ ! -S "$runtime/pulse/native" ]; then
  echo "FAIL: the sound server did not start"
  cat "$runtime/pulseaudio.log"
  exit 1
fi

VELLICO_TEST_EXPECT_AUDIO=1 QT_QPA_PLATFORM=offscreen "$tests" --gtest_filter='SoundTest.*'
