#!/usr/bin/env bash
# Runs of scripts/met-diensten side by side each get an X server of their own, which stays theirs until
# they end (runs that chose the same display shared one server, and lost it when the other run ended).
#   naast-elkaar.sh <scripts/met-diensten>
set -uo pipefail
met=${1:?}
werk=$(mktemp -d)
trap 'rm -rf "$werk"' EXIT
command -v Xvfb >/dev/null || { echo "geen Xvfb: overgeslagen"; exit 0; }

runs=3
for i in $(seq "$runs"); do
  # Each run holds its display a while, and the first ones end before the last ones look again.
  "$met" bash -c 'echo "$DISPLAY" > "$1"; sleep "$2"; xdpyinfo >/dev/null 2>&1 && echo bereikbaar >> "$1"' \
    _ "$werk/$i" "$((i + 1))" >/dev/null 2>&1 &
done
wait

fout=0
for i in $(seq "$runs"); do
  if [ "$(sed -n 2p "$werk/$i" 2>/dev/null)" != bereikbaar ]; then
    echo "run $i: zijn scherm $(head -n 1 "$werk/$i" 2>/dev/null) was weg"
    fout=1
  fi
done
dubbel=$(for i in $(seq "$runs"); do head -n 1 "$werk/$i"; done | sort | uniq -d)
if [ -n "$dubbel" ]; then
  echo "runs deelden een scherm: $dubbel"
  fout=1
fi
exit "$fout"
