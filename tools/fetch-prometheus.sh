#!/usr/bin/env bash
# Unpacks the server of Debian's prometheus package into a cache folder, without installing the
# package (which would start a system service on port 9090), and prints the server's path. The
# tests find it there (tests/logger). Reuses what an earlier run unpacked.
# Cache folder: $OMX_PROMETHEUS_CACHE, else ${XDG_CACHE_HOME:-~/.cache}/omx731-panel/prometheus.
set -euo pipefail

cache=${OMX_PROMETHEUS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/omx731-panel/prometheus}
server=$cache/usr/bin/prometheus
if [ ! -x "$server" ]; then
  download=$(mktemp -d)
  trap 'rm -rf "$download"' EXIT
  # apt's download user must be able to write there.
  chmod 777 "$download"
  (cd "$download" && apt-get download -q prometheus >&2)
  mkdir -p "$cache"
  dpkg-deb -x "$download"/prometheus_*.deb "$cache"
fi
"$server" --version >/dev/null 2>&1 || { echo "fetch-prometheus: $server does not run" >&2; exit 1; }
echo "$server"
