#!/usr/bin/env bash
# A private one-node GlusterFS volume, mounted twice through FUSE, for the
# tests of one card file shared by two clients of a network file system.
#
#   scripts/gluster_volume.sh run [--caching] [--set KEY=VALUE]... -- COMMAND [ARGUMENT...]
#
# Sets the volume up, runs COMMAND with CARDORA_MOUNT_A and CARDORA_MOUNT_B
# naming the two mounts of the volume (one directory, seen through two
# clients), then stops everything. Without --caching the volume's client-side
# caches are off, as the README's section on sharing over a network asks;
# --caching leaves them at GlusterFS's defaults, to see what they do, and
# --set sets one volume option more (performance.io-cache=on, ...).
#
# Everything lives in namespaces of its own: a PID namespace (when its first
# process ends, however it ends, the kernel ends every daemon in it), a mount
# namespace (the brick, glusterd's files and both mounts are on a tmpfs that
# no one else sees and that goes with it, mounted on an empty directory of
# $TMPDIR that is removed afterwards) and a network namespace (glusterd
# and the brick listen on a loopback of their own, so no port collides with
# anything on the machine). Nothing is left behind; a run killed outright
# leaves only that empty directory.
#
# Exit status: the command's; 77 when this machine cannot hold the volume
# (GlusterFS not installed, namespaces or FUSE mounts refused), said on
# standard error.
set -uo pipefail

readonly kSkip=77
readonly kVolume=cardora
# The brick's host: an address from the documentation range, on the private
# loopback only (GlusterFS refuses loopback addresses for bricks).
readonly kHost=192.0.2.1
# Set inside: the private tmpfs that holds everything.
kRoot=

say() { echo "gluster_volume: $*" >&2; }
skip() {
  say "skipped: $*"
  exit "$kSkip"
}

usage() {
  echo "usage: $0 run [--caching] [--set KEY=VALUE]... -- COMMAND [ARGUMENT...]" >&2
  exit 2
}

# The client-side translators that keep data, attributes or names of files
# in one client, or hold its writes back: with them on, one client reads
# blocks that another has already changed.
readonly kCachingTranslators=(
  performance.write-behind performance.read-ahead performance.readdir-ahead
  performance.io-cache performance.open-behind performance.quick-read
  performance.stat-prefetch performance.nl-cache performance.parallel-readdir
)
# Every read and write of a file opened for writing goes to the brick; the
# kernel keeps no entry, attribute or missing name of the volume; and pages
# read through a read-only descriptor, which GlusterFS lets the kernel keep
# from one open to the next, are dropped once the file's time shows that
# another client changed it (without auto-invalidation they are kept until
# the file is closed everywhere on this client).
readonly kMountOptions="direct-io-mode=enable,entry-timeout=0,attribute-timeout=0,negative-timeout=0,auto-invalidation=on"

outside() {
  local tool
  for tool in glusterd gluster glusterfs mount.glusterfs unshare ip; do
    command -v "$tool" >/dev/null 2>&1 ||
      skip "$tool is missing: GlusterFS is not installed (scripts/setup.sh installs it)"
  done
  [ "$(id -u)" -eq 0 ] || skip "the volume needs root (glusterd, FUSE mounts, namespaces)"
  [ -c /dev/fuse ] || skip "this machine has no /dev/fuse: FUSE mounts are refused"
  local refusal
  if ! refusal=$(unshare --pid --fork --mount-proc --net true 2>&1); then
    skip "this machine refuses private PID, mount and network namespaces: $refusal"
  fi
  local root
  root=$(mktemp -d "${TMPDIR:-/tmp}/cardora-gluster-XXXXXX") || skip "no temporary directory"
  # unshare takes this process's place, so that whoever ends this run ends
  # unshare; its child (the namespace's first process) is then killed with
  # it, and the kernel ends the rest.
  exec unshare --pid --fork --kill-child --mount-proc --net --propagation private -- \
    bash "${BASH_SOURCE[0]}" inside "$root" "$@"
}

gluster_cli() {
  gluster --mode=script --glusterd-sock="$kRoot/run/glusterd.socket" \
    --log-file="$kRoot/log/cli.log" "$@"
}

# Shows the end of a log on standard error.
show_log() {
  [ -f "$1" ] || return 0
  say "last lines of $1:"
  tail -n 15 "$1" >&2
}

# Whether the kernel lets this process make a FUSE mount: one without a
# server behind it, made and dropped at once. The descriptor of /dev/fuse is
# closed before the unmount, which would otherwise wait for the server.
fuse_mount_probe() {
  local dir="$1" status
  exec 3<>/dev/fuse || return 1
  timeout 10 mount -i -t fuse -o fd=3,rootmode=40000,user_id=0,group_id=0 cardora-probe "$dir"
  status=$?
  exec 3>&-
  [ "$status" -eq 0 ] && umount "$dir"
  return "$status"
}

stop_all() {
  local mount_point
  for mount_point in "$kRoot/a" "$kRoot/b"; do
    mountpoint -q "$mount_point" && { umount "$mount_point" || umount -l "$mount_point"; }
  done
  gluster_cli volume stop "$kVolume" force >/dev/null 2>&1
  [ -f "$kRoot/run/glusterd.pid" ] && kill "$(cat "$kRoot/run/glusterd.pid")" 2>/dev/null
  # The namespace's end stops whatever is still running; the tmpfs goes with
  # it, and its mount point is removed here (only a run killed outright
  # leaves that empty directory behind).
  cd /
  umount -l "$kRoot" 2>/dev/null
  rmdir "$kRoot" 2>/dev/null
  return 0
}

inside() {
  # Only as the first process of the private namespaces: anywhere else the
  # mounts below would change the machine's own view.
  [ $$ -eq 1 ] || { say "inside is run by run, in namespaces of its own"; exit 2; }
  kRoot="$1"
  shift
  local caching=0 settings=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --caching) caching=1 ;;
      --set) [ $# -gt 1 ] || usage; settings+=("$2"); shift ;;
      --) shift; break ;;
      *) usage ;;
    esac
    shift
  done
  [ $# -gt 0 ] || usage
  trap stop_all EXIT

  ip link set lo up && ip addr add "$kHost/32" dev lo || { say "no private loopback"; exit 1; }
  mount -t tmpfs -o mode=0755,size=1g cardora-gluster "$kRoot" || { say "cannot make the private tmpfs"; exit 1; }
  mkdir -p "$kRoot"/{brick,a,b,glusterd,run,log,var-log,var-run,probe}
  local refusal
  if ! refusal=$(fuse_mount_probe "$kRoot/probe" 2>&1); then
    skip "FUSE mounts are refused on this machine: $(echo "$refusal" | head -n 1)"
  fi
  # Where glusterd and the brick write regardless of their settings.
  mkdir -p /var/log/glusterfs /var/run/gluster
  mount --bind "$kRoot/var-log" /var/log/glusterfs && mount --bind "$kRoot/var-run" /var/run/gluster ||
    { say "cannot hide glusterd's system directories"; exit 1; }

  cat >"$kRoot/glusterd.vol" <<EOF
volume management
    type mgmt/glusterd
    option working-directory $kRoot/glusterd
    option run-directory $kRoot/run
    option glusterd-sockfile $kRoot/run/glusterd.socket
    option transport-type socket
    option ping-timeout 0
    option event-threads 1
end-volume
EOF
  if ! glusterd -f "$kRoot/glusterd.vol" -p "$kRoot/run/glusterd.pid" -l "$kRoot/log/glusterd.log"; then
    show_log "$kRoot/log/glusterd.log"
    say "glusterd did not start"
    exit 1
  fi
  local tries=0
  until gluster_cli volume list >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ]; then
      show_log "$kRoot/log/glusterd.log"
      say "glusterd does not answer"
      exit 1
    fi
    sleep 0.2
  done

  gluster_cli volume create "$kVolume" "$kHost:$kRoot/brick" force >/dev/null || {
    show_log "$kRoot/log/glusterd.log"
    say "cannot create the volume"
    exit 1
  }
  if [ "$caching" -eq 0 ]; then
    local option
    for option in "${kCachingTranslators[@]}"; do
      gluster_cli volume set "$kVolume" "$option" off >/dev/null || { say "cannot set $option off"; exit 1; }
    done
  fi
  local setting
  for setting in ${settings[@]+"${settings[@]}"}; do
    gluster_cli volume set "$kVolume" "${setting%%=*}" "${setting#*=}" >/dev/null ||
      { say "cannot set $setting"; exit 1; }
  done
  gluster_cli volume start "$kVolume" >/dev/null || {
    show_log "$kRoot/log/glusterd.log"
    say "cannot start the volume"
    exit 1
  }

  local side log
  for side in a b; do
    log="$kRoot/log/mount-$side.log"
    # The helper may return before the client has failed: the mount must be
    # there afterwards.
    if ! mount -t glusterfs -o "$kMountOptions,log-file=$log" "$kHost:/$kVolume" "$kRoot/$side" ||
      ! mountpoint -q "$kRoot/$side"; then
      show_log "$log"
      say "cannot mount the volume"
      exit 1
    fi
  done
  # The same file seen through both mounts, or the mounts are not one volume.
  local mark="$RANDOM$RANDOM"
  echo "$mark" >"$kRoot/a/.probe"
  if [ "$(cat "$kRoot/b/.probe" 2>/dev/null)" != "$mark" ]; then
    say "the two mounts do not show the same volume"
    exit 1
  fi
  rm -f "$kRoot/a/.probe"

  local what="caching translators off"
  [ "$caching" -eq 1 ] && what="caching translators at their defaults (on)"
  [ ${#settings[@]} -gt 0 ] && what="$what, then ${settings[*]}"
  say "volume $kVolume ($what), mounted at $kRoot/a and $kRoot/b ($kMountOptions)"
  export CARDORA_MOUNT_A="$kRoot/a" CARDORA_MOUNT_B="$kRoot/b"
  "$@"
  exit $?
}

case "${1:-}" in
  run) shift; outside "$@" ;;
  inside) shift; inside "$@" ;;
  *) usage ;;
esac
