#!/usr/bin/env bash
# How long `nimbrel` takes from its start until its first window is on screen, under Xvfb.
#
#   tools/store-benchmark/first-window.sh NIMBREL STORE.sqlite [RUNS] [DISPLAY]
#
# Each run uses a throwaway HOME whose store is STORE.sqlite (linked, not copied; e.g. the one
# nimbrel-store-benchmark builds), drops the store's pages from the page cache first, and
# stops the application once its window is mapped. Aim: 0.5 s or less, however large the
# store. Needs Xvfb and xdotool (scripts/setup installs both).
set -euo pipefail

app=${1:?usage: first-window.sh NIMBREL STORE.sqlite [RUNS] [DISPLAY]}
store=$(realpath "${2:?usage: first-window.sh NIMBREL STORE.sqlite [RUNS] [DISPLAY]}")
runs=${3:-5}
display=${4:-:99}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/nimbrel-first-window.XXXXXX")
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
sleep 1

for run in $(seq "$runs"); do
    home=$scratch/home-$run
    mkdir -p "$home/.local/share/Nimbrel/Nimbrel" "$home/.config" "$home/runtime"
    chmod 700 "$home/runtime"
    ln -s "$store" "$home/.local/share/Nimbrel/Nimbrel/projects.sqlite"
    python3 -c 'import os, sys
fd = os.open(sys.argv[1], os.O_RDONLY)
os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)' "$store"

    start=$(date +%s%N)
    env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
        XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$display" "$app" >"$scratch/app-$run.log" 2>&1 &
    pid=$!
    until DISPLAY=$display xdotool search --onlyvisible --name '^Nimbrel$' >/dev/null 2>&1; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "run $run: nimbrel ended before its window showed:" >&2
            cat "$scratch/app-$run.log" >&2
            exit 1
        fi
        sleep 0.005
    done
    end=$(date +%s%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "run $run: first window after $(((end - start) / 1000000)) ms"
done
