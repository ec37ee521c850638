#!/usr/bin/env bash
# One card file shared through two clients of a network file system: the
# engine's tests of programs sharing a file and racing on it, cardora-db's
# concurrent changes and two copies of the card program, with half the
# programs on each mount, and the crash tests with the killed program on one
# mount and the program that finds the file afterwards on the other. Run it inside the volume
# that scripts/gluster_volume.sh sets up (it sets CARDORA_MOUNT_A and
# CARDORA_MOUNT_B):
#
#   scripts/gluster_volume.sh run -- scripts/two_mount_tests.sh BUILD_DIR [--seconds N]
#
# BUILD_DIR is a build tree with the tests built (build/test). --seconds is
# how long the processes of the timed run change the file (default 10).
set -uo pipefail

build="${1:?usage: $0 BUILD_DIR [--seconds N]}"
shift
seconds=10
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift ;;
    *) echo "$0: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
build="$(cd "$build" && pwd)"
: "${CARDORA_MOUNT_A:?run this inside scripts/gluster_volume.sh}"
: "${CARDORA_MOUNT_B:?run this inside scripts/gluster_volume.sh}"

tool="$build/tools/cardora-db"
# The README's section that the network warning names.
readonly kSection='Sharing a card file over a network'
passed=0
failed=0

# Runs one step, named by its first argument; its output is shown when it fails.
step() {
  local name="$1"
  shift
  local log
  log="$(mktemp)"
  local started=$SECONDS
  if "$@" >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "passed: $name ($((SECONDS - started)) s)"
  else
    failed=$((failed + 1))
    echo "FAILED: $name ($((SECONDS - started)) s)"
    tail -n 60 "$log"
  fi
  rm -f "$log"
}

# A test program of the build with TMPDIR on mount A and the same directory
# on mount B as the second client's (the tests' "other programs" use it);
# settings NAME=VALUE before the program go into its environment.
across_mounts() {
  local settings=()
  while [[ "$1" == *=* ]]; do
    settings+=("$1")
    shift
  done
  local program="$1"
  shift
  mkdir -p "$CARDORA_MOUNT_A/tmp"
  env ${settings[@]+"${settings[@]}"} TMPDIR="$CARDORA_MOUNT_A/tmp" \
    CARDORA_TEST_SECOND_CLIENT_TMPDIR="$CARDORA_MOUNT_B/tmp" "$build/$program" --gtest_brief=1 "$@"
}

# cardora-db on a file of the volume: `info` names the file system as a
# network one, and every command warns once on standard error, naming the
# README's section.
network_file_system_is_named() {
  local db="$CARDORA_MOUNT_A/named.dat" err
  err="$(mktemp)"
  "$tool" create "$db" 2>"$err" || return 1
  [ "$(grep -c "warning: .*network file system (fuse.glusterfs).*\"$kSection\"" "$err")" -eq 1 ] ||
    { echo "create warned: $(cat "$err")"; return 1; }
  "$tool" info "$CARDORA_MOUNT_B/named.dat" 2>"$err" | tee /dev/stderr |
    grep -qx "file system: fuse.glusterfs (a network file system)" || return 1
  [ "$(wc -l <"$err")" -eq 1 ] || { echo "info warned: $(cat "$err")"; return 1; }
  rm -f "$err" "$db"
}

# Processes, half on each mount, add and delete cards for a while; each
# keeps what it was told was done. Then the file holds exactly the cards that
# were added and not deleted, with their text, its count agrees, and it
# checks clean.
timed_adds_and_deletes() {
  local processes=8 work
  work="$(mktemp -d)"
  mkdir -p "$work/log" "$CARDORA_MOUNT_A/timed"
  local db_a="$CARDORA_MOUNT_A/timed/cards.dat" db_b="$CARDORA_MOUNT_B/timed/cards.dat"
  "$tool" create "$db_a" 2>/dev/null || return 1
  local end=$((SECONDS + seconds)) p
  for ((p = 0; p < processes; p++)); do
    (
      db=$db_a
      [ $((p % 2)) -eq 1 ] && db=$db_b
      i=0
      while [ $SECONDS -lt $end ]; do
        i=$((i + 1))
        id=$(printf '%d%05d' "$p" "$i")
        if "$tool" add "$db" "$id" --text "from $p op $i" 2>>"$work/log/err.$p"; then
          echo "$id,,from $p op $i" >>"$work/log/kept.$p"
        else
          echo "add $id failed" >>"$work/log/failures"
        fi
        # Every third card goes again, from the other mount.
        if [ $((i % 3)) -eq 0 ]; then
          other=$db_b
          [ "$db" = "$db_b" ] && other=$db_a
          gone=$(printf '%d%05d' "$p" $((i - 1)))
          if "$tool" delete "$other" "$gone" >/dev/null 2>>"$work/log/err.$p"; then
            sed -i "/^$gone,/d" "$work/log/kept.$p"
          else
            echo "delete $gone failed" >>"$work/log/failures"
          fi
        fi
      done
    ) &
  done
  wait
  local expected actual
  expected="$(cat "$work"/log/kept.* | sort)"
  actual="$("$tool" export "$db_b" 2>/dev/null | tail -n +2 | tr -d '\r' | sort)"
  echo "cards kept: $(echo "$expected" | grep -c .), in the file: $(echo "$actual" | grep -c .)"
  local sound=0
  if [ -s "$work/log/failures" ]; then
    echo "operations that failed:"
    head -n 20 "$work/log/failures"
    grep -hv "warning: " "$work"/log/err.* | head -n 20
    sound=1
  fi
  if [ "$expected" != "$actual" ]; then
    echo "the file does not hold the cards kept:"
    diff <(echo "$expected") <(echo "$actual") | head -n 20
    sound=1
  fi
  local count
  count="$("$tool" count "$db_a" 2>/dev/null)"
  [ "$count" = "$(echo "$expected" | grep -c .)" ] || { echo "count says $count"; sound=1; }
  "$tool" check "$db_b" 2>/dev/null | tail -n 20 || sound=1
  rm -rf "$work"
  return $sound
}

echo "two mounts of one volume: $CARDORA_MOUNT_A and $CARDORA_MOUNT_B"
step "cardora-db names the network file system" network_file_system_is_named
step "range locks across the mounts" across_mounts isam/services/isam_services_range_locks_test
step "lock waits across the mounts" across_mounts isam/services/isam_services_lock_wait_test
# The durability level changes nothing between the clients; at normal the
# engine's tests of sharing run in half the time.
step "programs sharing a file across the mounts" \
  across_mounts CARDORA_SYNC=normal isam/isam_shared_file_test
step "programs racing on the same cards across the mounts" across_mounts isam/isam_race_test
step "a writer dying at every step of its commit, rolled back through the other mount" \
  across_mounts isam/core/isam_core_file_change_test --gtest_filter='*WriterThatDies*'
step "a batch killed with its journal there, rolled back through the other mount" \
  across_mounts isam/isam_batches_test --gtest_filter='*NotCommitted*'
step "a program killed at any moment, the file recovered through the other mount" \
  across_mounts CARDORA_CRASH_RUNS=8 isam/isam_crash_test --gtest_filter='*KilledAtAnyMoment*'
step "cardora-db adds and deletes across the mounts" \
  across_mounts tools/tools_cardora_db_test --gtest_filter='*ManyProcesses*'
step "cardora-db killed in an import or a delete --all, recovered through the other mount" \
  across_mounts CARDORA_CRASH_RUNS=5 tools/tools_cardora_db_test --gtest_filter='*KilledAtAnyMoment*'
step "cardora-db check through one mount while eight programs write through both" \
  across_mounts tools/tools_cardora_db_test --gtest_filter='*CheckWhileEight*'
step "two copies of the card program at once, one on each mount (headless, scripted)" \
  across_mounts app/app_cardora_program_test --gtest_filter='*TwoCopiesAtOnce*'
step "$seconds s of adds and deletes from 8 processes, 4 on each mount" timed_adds_and_deletes

echo "two mounts: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
