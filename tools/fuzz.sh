#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them all at once. Fails on any crash, sanitizer report, broken property, time-out of
# one input or memory past the bound.
#
#   tools/fuzz.sh                       CI: each target replays its committed corpus, then runs a
#                                       fixed number of executions from a fixed seed, so a run of
#                                       the same commit does the same work every time.
#   tools/fuzz.sh --campaign SECONDS [TARGET...]
#                                       the open-ended search: a random seed, SECONDS per target,
#                                       growing a scratch corpus outside the checkout
#                                       (FUZZ_CAMPAIGN_DIR, default ~/.cache/omx731-fuzz), and
#                                       printing the inputs found that the committed corpus lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# One line a target: its name (fuzz/fuzz_<name>.cpp, fuzz/corpus/<name>/), the longest input it
# is given, and the executions of a CI run (under 45 s each on a 16-core machine, all targets at once). The
# framing needs room for floods past its bound.
targets_table='
replyrules    4096    500000
lineframing   12288    65000
seriestext    16384   500000
seriesfile    16384   400000
settingsfile  4096   1000000
offsettable   8192    400000
scpi          16384    30000
'
ci_seed=1

mode=ci
seconds=
if [ "${1:-}" = --campaign ]; then
  mode=campaign
  seconds=${2:-}
  [[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 --campaign SECONDS [TARGET...]" >&2; exit 2; }
  shift 2
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--campaign SECONDS [TARGET...]]" >&2
  exit 2
fi

declare -A max_len runs
all=()
while read -r name len count; do
  [ -n "$name" ] || continue
  all+=("$name")
  max_len[$name]=$len
  runs[$name]=$count
done <<<"$targets_table"
selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=("${all[@]}")
for t in "${selected[@]}"; do
  [ -n "${max_len[$t]:-}" ] || { echo "fuzz: no target '$t' (known: ${all[*]})" >&2; exit 2; }
  [ -d "fuzz/corpus/$t" ] || { echo "fuzz: no corpus folder fuzz/corpus/$t" >&2; exit 2; }
done

dir=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
CC=clang-14 CXX=clang++-14 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOMX_FUZZ=ON -DOMX_BUILD_TESTS=OFF -DOMX_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target "${selected[@]/#/fuzz_}"
dir=$(realpath "$dir")

fixed_layout=()
if [ "$mode" = ci ]; then
  run=$dir/fuzz-run
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    fixed_layout=(setarch "$(uname -m)" -R)
  else
    echo "fuzz: address randomisation cannot be turned off here; runs may not repeat exactly" >&2
  fi
else
  run=${FUZZ_CAMPAIGN_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/omx731-fuzz}
fi
mkdir -p "$run"
run=$(realpath "$run")

# The committed corpus copied into the run's folder under numbers, in the order of the file names
# (a directory lists in whatever order its file system keeps), and the list of those numbers,
# comma-separated without a line end, for -seed_inputs.
copy_seeds() { # TARGET OUT
  local n=0 f names=()
  mkdir -p "$2/seeds"
  while IFS= read -r f; do
    n=$((n + 1))
    cp "$f" "$2/seeds/$(printf '%04d' "$n")"
    names+=("seeds/$(printf '%04d' "$n")")
  done < <(find "$root/fuzz/corpus/$1" -type f -size +0 | LC_ALL=C sort)
  local IFS=,
  printf '%s' "${names[*]}" >"$2/seeds.txt"
}

start_target() {
  local t=$1 out=$run/$1
  local common=(-rss_limit_mb=1024 -malloc_limit_mb=1024 -timeout=10 -max_len="${max_len[$t]}"
                -print_final_stats=1 -artifact_prefix="$out/")
  if [ "$mode" = ci ]; then
    rm -rf "$out"
    mkdir -p "$out"
    copy_seeds "$t" "$out"
    # No corpus folder: what the run finds stays in memory and the committed corpus is read
    # only. Nothing may depend on where memory lies or on the clock, or the run takes other
    # paths now and then: addresses reach the fuzzer's table of compared values. So the
    # address space is laid out without randomisation, the program starts with the same
    # arguments and environment from any checkout (which place the stack), and the allocator is
    # never purged (libFuzzer does that by the second once the memory passes half the bound). A
    # fixed hash seed keeps Qt's containers in one order.
    (
      rc=0
      cd "$out"
      env -i PATH=/usr/bin:/bin QT_HASH_SEED=0 "${fixed_layout[@]}" "../../fuzz/fuzz_$t" \
        -rss_limit_mb=1024 -malloc_limit_mb=1024 -timeout=10 -max_len="${max_len[$t]}" \
        -print_final_stats=1 -artifact_prefix=./ -purge_allocator_interval=-1 \
        -seed="$ci_seed" -runs="${runs[$t]}" -seed_inputs=@seeds.txt >log 2>&1 || rc=$?
      echo "$rc" >rc
    ) &
  else
    mkdir -p "$out/corpus"
    rm -f "$out/rc" "$out/log"
    find "$out/corpus" -type f -printf '%f\n' | sort >"$out/before"
    # New inputs go to the scratch corpus; the committed one is only read.
    (
      rc=0
      "$dir/fuzz/fuzz_$t" "${common[@]}" -max_total_time="$seconds" \
        "$out/corpus" "$root/fuzz/corpus/$t" >"$out/log" 2>&1 || rc=$?
      echo "$rc" >"$out/rc"
    ) &
  fi
}

# What the scratch corpus holds that adds coverage to the committed corpus, minimised by
# libFuzzer's merge, in <target>/to-add/.
new_inputs() {
  local t=$1 out=$run/$1 merged=$run/$1/merge
  rm -rf "$merged" "$out/to-add"
  mkdir -p "$merged" "$out/to-add"
  cp "$root/fuzz/corpus/$t"/* "$merged/"
  find "$merged" -type f -printf '%f\n' | sort >"$out/committed"
  "$dir/fuzz/fuzz_$t" -merge=1 -rss_limit_mb=1024 -malloc_limit_mb=1024 -timeout=10 \
    -max_len="${max_len[$t]}" "$merged" "$out/corpus" >"$out/merge.log" 2>&1 || return 0
  find "$merged" -type f -printf '%f\n' | sort | comm -13 "$out/committed" - \
    | while read -r f; do mv "$merged/$f" "$out/to-add/"; done
  rm -rf "$merged" "$out/committed"
}

for t in "${selected[@]}"; do start_target "$t"; done
wait

status=0
for t in "${selected[@]}"; do
  out=$run/$t
  rc=$(cat "$out/rc")
  execs=$(sed -n 's/^stat::number_of_executed_units: //p' "$out/log")
  # libFuzzer's last status line: executions, coverage, features, corpus.
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$out/log" | tail -n 1 | sed 's/ exec\/s:.*//')
  if [ "$mode" = ci ]; then
    printf 'fuzz_%-13s %9s executions, seed %s, exit %s: %s\n' "$t" "${execs:-?}" "$ci_seed" "$rc" \
      "${done_line:-no final line}"
    [ "$rc" -ne 0 ] || [ "${execs:-}" = "${runs[$t]}" ] || {
      echo "fuzz_$t ran ${execs:-?} executions, not ${runs[$t]}" >&2
      rc=1
    }
  else
    seed=$(sed -n 's/^INFO: Seed: //p;T;q' "$out/log")
    found=$(find "$out/corpus" -type f -printf '%f\n' | sort | comm -13 "$out/before" - | wc -l)
    printf 'fuzz_%-13s %9s executions in %ss, seed %s, exit %s, %s new in %s/corpus\n' "$t" \
      "${execs:-?}" "$seconds" "${seed:-?}" "$rc" "$found" "$out"
    new_inputs "$t"
    adding=$(find "$out/to-add" -type f | wc -l)
    if [ "$adding" -gt 0 ]; then
      echo "  $adding inputs add coverage to fuzz/corpus/$t, in $out/to-add/ (smallest first):"
      # sed reads to the end: head would leave sort writing into a closed pipe, which pipefail
      # turns into a failed run.
      find "$out/to-add" -type f -printf '%s %p\n' | sort -n | sed -n '1,10p' \
        | while read -r size f; do echo "    $f ($size bytes)"; done
    fi
  fi
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "--- fuzz_$t failed; input kept in $out/ (run it again: $dir/fuzz/fuzz_$t FILE) ---"
    grep -v '^#' "$out/log" | tail -40
  fi
done
if [ "$mode" = campaign ]; then
  echo "Copy what is worth keeping into fuzz/corpus/<target>/ under a name that says what it is."
fi
exit $status
