#!/usr/bin/env bash
# Builds the Debian package, installs it with apt-get and starts the installed panel as the menu
# does (the Exec line of its desktop entry) on a virtual X server, as an unprivileged user with a
# fresh home. Passes when the window shows, the program ends normally once the window is closed,
# and its settings and log files are in that user's folders: none beside the program, none in the
# directory it was started in.
# Usage: tools/test-package.sh [BUILD_DIR]   (default build-package; a configured one is reused)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-test-deps.sh
build=${1:-build-package}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMX_BUILD_TESTS=OFF -DOMX_BUILD_BENCH=OFF
fi
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB)
built_deb=$(realpath "$build"/package/omx731-panel_*.deb)
echo "package: $built_deb, $(stat -c %s "$built_deb") bytes"

# Debian's own package checker: no error and no warning may be left (overrides, each with its
# reason, are in the package).
lintian_out=$(lintian --fail-on error,warning --display-info "$built_deb" 2>&1) || {
  echo "$lintian_out" >&2
  echo "test-package: lintian rejects the package" >&2
  exit 1
}
echo "lintian: ${lintian_out:-no tags}"

# Everything another user reads lies in this run's own folder, not in the checkout: a clone in
# root's home (mode 700) is closed to apt's download user and to the unprivileged panel below.
work=$(mktemp -d /tmp/omx731-package-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
deb=$work/$(basename "$built_deb")
install -m 644 "$built_deb" "$deb"

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install the package" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
# --reinstall: a rebuilt package of the same version must replace the installed one.
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends --reinstall "$deb"

fail() { echo "test-package: $*" >&2; exit 1; }
desktop=/usr/share/applications/org.omx731.panel.desktop
metainfo=/usr/share/metainfo/org.omx731.panel.metainfo.xml
for f in /usr/bin/omx731-panel /usr/bin/omx731-sim /usr/share/omx731-panel/font/Mulinito-Regular.ttf \
         "$desktop" "$metainfo"; do
  [ -f "$f" ] || fail "not installed: $f"
done
for size in 16 22 24 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/omx731-panel.png
  identify -format '%wx%h' "$icon" | grep -qx "${size}x${size}" || fail "icon $icon is not ${size}x${size}"
done
# The logger: the program, its service template and the examples.
for f in /usr/bin/omx731-logger /usr/lib/systemd/system/omx731-logger@.service \
         /usr/share/doc/omx731-panel/examples/{README.md,prometheus-omx731.yml,grafana-omx731-dashboard.json}; do
  [ -f "$f" ] || fail "not installed: $f"
done
/usr/bin/omx731-logger --version | grep -q '^omx731-logger ' || fail "the installed logger does not run"
# The sweep without a screen, with its manual page.
[ -f /usr/share/man/man1/omx731-sweep.1.gz ] || fail "not installed: the sweep's manual page"
/usr/bin/omx731-sweep --version | grep -q '^omx731-sweep ' || fail "the installed sweep does not run"

# The logger's service: the installed unit's own ExecStart line, expanded as systemd expands it
# for an instance whose serial number holds a dash, must find that instrument; a bad argument
# must end with a status the unit does not restart on; systemd-analyze rates its sandbox.
check_logger_service() {
  local unit=/usr/lib/systemd/system/omx731-logger@.service serial=SIM-000731
  local scratch=$work/logger-service
  mkdir -p "$scratch/state"
  local exec_start
  exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
  [[ $exec_start != *%I* ]] || fail "ExecStart unescapes the instance (%I): $exec_start"
  exec_start=${exec_start//%i/$serial}
  local -a command
  read -r -a command <<< "${exec_start//\$OMX731_LOGGER_ARGS/--metrics 0 --every 1}"
  [ "${command[0]}" = /usr/bin/omx731-logger ] || fail "unexpected ExecStart: $exec_start"

  mkfifo "$scratch/sim-in"
  /usr/bin/omx731-sim --serial-number "$serial" < "$scratch/sim-in" > "$scratch/sim-out" &
  local sim=$!
  exec {sim_in}> "$scratch/sim-in"
  local device=
  for _ in $(seq 50); do
    device=$(head -n 1 "$scratch/sim-out" 2>/dev/null || true)
    [[ $device == /dev/* ]] && break
    sleep 0.1
  done
  [[ $device == /dev/* ]] || fail "the simulated instrument printed no device path"
  OMX731_LOGGER_PORTS=$device STATE_DIRECTORY=$scratch/state "${command[@]}" 2> "$scratch/logger.err" &
  local logger=$!
  local opened=no
  for _ in $(seq 100); do
    grep -q "instrument open on $device" "$scratch/logger.err" && { opened=yes; break; }
    sleep 0.1
  done
  kill -TERM "$logger"; wait "$logger" || true
  exec {sim_in}>&-
  wait "$sim" || true
  [ "$opened" = yes ] || fail "the unit's ExecStart did not find serial $serial: $(tail -n 5 "$scratch/logger.err")"

  local status=0
  /usr/bin/omx731-logger --serial "$serial" --every 0 2>/dev/null || status=$?
  grep -q "^RestartPreventExitStatus=.*\\b$status\\b" "$unit" \
    || fail "a bad argument (exit $status) is restarted by the unit"

  if command -v systemd-analyze >/dev/null; then
    local report rating
    report=$(systemd-analyze security --offline=yes --threshold=30 --no-pager "$unit" 2>&1) \
      || fail "systemd-analyze rates the unit above 3.0: $(tail -n 1 <<< "$report")"
    rating=$(sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p' <<< "$report")
    echo "test-package: the logger's unit is rated $rating by systemd-analyze security"
  else
    echo "test-package: systemd-analyze not present; the unit's rating is not checked"
  fi
  echo "test-package: the logger's unit started for serial $serial"
}
check_logger_service

desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"

# The demo instrument runs the simulated instrument beside the panel: it must start there.
device=$( { sleep 2; } | timeout 10 /usr/bin/omx731-sim | head -n 1 ) || true
[[ $device == /dev/* ]] || fail "the installed simulated instrument printed no device path: '$device'"

# Field codes (%f, %U, ...) are the launcher's; none applies without files.
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1 | sed 's/ *%[a-zA-Z]//g')
[ -n "$exec_line" ] || fail "no Exec line in $desktop"

home=$work/home
mkdir -p "$home/start" "$home/tools"
install -m 755 tools/close-window.py "$home/tools/"
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody: "$home"
  run_as=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups --)
fi
echo "starting '$exec_line' as $("${run_as[@]}" id -un) with home $home"
status=0
# Started from inside its home: the checkout may not even be the user's current directory.
(cd "$home" && "${run_as[@]}" env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
  EXEC_LINE="$exec_line" \
  timeout 120 xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
    cd "$HOME/start"
    sh -c "exec $EXEC_LINE" &
    panel=$!
    python3 "$HOME/tools/close-window.py" omx731-panel 60 2 || { kill "$panel"; exit 2; }
    wait "$panel"') || status=$?
[ "$status" -eq 0 ] || fail "the installed panel did not show and end normally (status $status)"

config=$home/.config/omx731-panel/config.ini
[ -f "$config" ] || fail "no settings file at $config"
expected='^language:en
IP:.*
Path:/.*
Interval:1
Period:10$'
[[ $(cat "$config") =~ $expected ]] && [ "$(wc -l < "$config")" -eq 5 ] \
  || fail "settings file not in its five-line form: $(cat "$config")"
logs=("$home"/.local/share/omx731-panel/Log/*/*.txt)
[ -f "${logs[0]}" ] || fail "no log file under $home/.local/share/omx731-panel/Log"
grep -q '^Info: start: installed, ' "${logs[@]}" || fail "the log misses the start line"
if grep -v -E -q $'^(Debug|Info|Warning|Critical|Fatal): .*\\([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{3}\\)\r$' "${logs[@]}"; then
  fail "a log line is not in the log format: $(cat "${logs[@]}")"
fi
[ -z "$(ls -A "$home/start")" ] || fail "files written into the start directory: $(ls -A "$home/start")"
for f in /usr/bin/config.ini /usr/bin/Log; do
  [ ! -e "$f" ] || fail "$f written beside the installed program"
done
echo "test-package: the installed panel ran and kept its files in the user's folders"
echo "  $config"
printf '  %s\n' "${logs[@]}"
