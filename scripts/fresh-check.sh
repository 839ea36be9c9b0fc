#!/usr/bin/env bash
# Runs the README's two commands, each in a brand-new Debian 12 system: a
# minbase debootstrap (built once and cached outside the clone) copied to a
# throwaway root, with a clean clone of the repository at one commit. The
# clone is made from outside, so the system gets nothing but what the
# commands install themselves. Needs root.
#
# usage: fresh-check.sh [options] [REPOSITORY [COMMIT]]
#   REPOSITORY       default: the repository this script lives in
#   COMMIT           default: HEAD
#   --cache DIR      where the base system is kept
#                    (default: ${XDG_CACHE_HOME:-/var/cache}/virelo-fresh)
#   --work DIR       where the throwaway roots go (default: the --cache folder)
#   --logs DIR       where the logs go (default: a new folder under /tmp)
#   --cpus LIST      run the commands under taskset -c LIST (nproc then
#                    counts those cores, and the scripts size their jobs by it)
#   --timeout SECS   stop a command after SECS seconds (default: no limit)
#   --only demo|test run one of the two
#   --keep           keep the throwaway roots (unmounted) for a look
#   --rebuild-base   build the base system again
# Exit status: 0 when every command passed, 1 when one failed, 2 on a
# set-up error.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-/var/cache}/virelo-fresh
work=
logs=
cpus=
limit=0
only=
keep=0
rebuild=0
repo=
commit=HEAD

die() { echo "fresh-check: $*" >&2; exit 2; }
say() { echo "fresh-check: $*"; }

while [ $# -gt 0 ]; do
  case $1 in
    --cache) cache=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --logs) logs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --rebuild-base) rebuild=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) die "unknown option $1" ;;
    *) if [ -z "$repo" ]; then repo=$1; else commit=$1; fi; shift ;;
  esac
done
[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot and mounts)"
case $only in ''|demo|test) ;; *) die "--only takes demo or test" ;; esac
repo=${repo:-$here}
sha=$(git -C "$repo" rev-parse --verify --quiet "$commit^{commit}") || die "no commit $commit in $repo"
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
work=${work:-$cache}
mkdir -p "$work"
work=$(cd "$work" && pwd)
if [ -z "$logs" ]; then logs=$(mktemp -d /tmp/virelo-fresh-logs.XXXXXX); fi
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)

# The machine's own Debian archive for bookworm, as its apt sources name it.
# shellcheck disable=SC2016 # $(...) are apt's placeholders, not the shell's
mirror=$(apt-get indextargets --format '$(TARGET_OF) $(RELEASE) $(REPO_URI)' 2>/dev/null |
  awk '$1 == "deb" && $2 == "bookworm" {print $3; exit}')
[ -n "$mirror" ] || die "the apt sources name no archive for bookworm"

if ! command -v debootstrap >/dev/null; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >"$logs/debootstrap-install.log" 2>&1 ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap; } \
      >>"$logs/debootstrap-install.log" 2>&1 || die "could not install debootstrap (see $logs/debootstrap-install.log)"
fi

# --- the base system, built once -------------------------------------------
base=$cache/base-bookworm
if [ "$rebuild" -eq 1 ] || [ ! -f "$base/.fresh-check-stamp" ]; then
  say "building the base system in $base from $mirror (log $logs/debootstrap.log)"
  rm -rf --one-file-system "$base.new"
  if ! debootstrap --variant=minbase bookworm "$base.new" "$mirror" >"$logs/debootstrap.log" 2>&1; then
    tail -n 20 "$logs/debootstrap.log" >&2
    die "debootstrap failed (see $logs/debootstrap.log)"
  fi
  # The same apt sources and archive settings as this machine's (binary
  # entries only: a new machine has no deb-src lines), so the commands reach
  # the same archive as they would on the machine itself.
  # shellcheck disable=SC2016
  apt-get indextargets --format '$(TARGET_OF) $(REPO_URI) $(RELEASE) $(COMPONENT)' |
    awk '$1 == "deb" {print "deb", $2, $3, $4}' | sort -u >"$base.new/etc/apt/sources.list"
  apt-config dump Acquire::Check-Valid-Until Acquire::Check-Date Acquire::http::Proxy Acquire::https::Proxy \
    >"$base.new/etc/apt/apt.conf.d/01machine-archive"
  rm -rf "$base.new/var/cache/apt/archives/"*.deb
  echo "$mirror $(date -u +%FT%TZ)" >"$base.new/.fresh-check-stamp"
  rm -rf --one-file-system "$base"
  mv "$base.new" "$base"
fi
# debootstrap writes no /etc/hosts, which an installed system has: without
# it "localhost" does not resolve.
if [ ! -f "$base/etc/hosts" ]; then
  cat >"$base/etc/hosts" <<EOF
127.0.0.1	localhost
127.0.1.1	$(cat "$base/etc/hostname" 2>/dev/null || echo debian)
::1	localhost ip6-localhost ip6-loopback
ff02::1	ip6-allnodes
ff02::2	ip6-allrouters
EOF
fi
say "base system $base ($(cat "$base/.fresh-check-stamp"))"

# --- one throwaway root per command ----------------------------------------
mounted=()
roots=()
child=

# Ends what a command left running inside ROOT (only processes whose root
# is that folder, so nothing outside it).
stop_inside() {
  local root=$1 pid pids=() _
  for pid in /proc/[0-9]*; do
    [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && pids+=("${pid#/proc/}")
  done
  [ ${#pids[@]} -eq 0 ] && return 0
  say "stopping ${#pids[@]} processes left in $root: ${pids[*]}"
  kill -TERM "${pids[@]}" 2>/dev/null || true
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 "${pids[@]}" 2>/dev/null || return 0
    sleep 0.5
  done
  kill -KILL "${pids[@]}" 2>/dev/null || true
  sleep 0.5
}

unmount_all() {
  local i target
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    target=${mounted[i]}
    umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null ||
      echo "fresh-check: could not unmount $target" >&2
  done
  mounted=()
}

cleanup() {
  local status=$? root
  trap - EXIT INT TERM
  [ -z "$child" ] || kill -TERM "$child" 2>/dev/null || true
  for root in "${roots[@]}"; do stop_inside "$root"; done
  unmount_all
  for root in "${roots[@]}"; do
    if findmnt -rn -o TARGET | grep -q "^$root/"; then
      echo "fresh-check: $root still has mounts; left in place" >&2
    elif [ "$keep" -eq 0 ]; then
      rm -rf --one-file-system "$root"
    fi
  done
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mount_into() { # mount_into TARGET mount-arguments...
  local target=$1; shift
  mount "$@" "$target"
  mounted+=("$target")
}

prepare_root() {
  local root=$1
  cp -a "$base" "$root"
  rm -f "$root/.fresh-check-stamp"
  mount_into "$root/proc" -t proc proc
  mount_into "$root/sys" --bind /sys
  mount_into "$root/dev" --bind /dev
  mount_into "$root/dev/pts" --bind /dev/pts
  mount_into "$root/dev/shm" -t tmpfs -o mode=1777,nosuid,nodev shm
  rm -f "$root/etc/resolv.conf"
  touch "$root/etc/resolv.conf"
  mount_into "$root/etc/resolv.conf" --bind /etc/resolv.conf
  # A clean clone, made from outside: the system itself needs no git.
  git clone -q --no-hardlinks "$repo" "$root/root/virelo"
  if ! git -C "$root/root/virelo" cat-file -e "$sha^{commit}" 2>/dev/null; then
    git -C "$repo" push -q "$root/root/virelo" "$sha:refs/heads/fresh-check"
  fi
  git -C "$root/root/virelo" -c advice.detachedHead=false checkout -q --detach "$sha"
}

names=()
statuses=()
durations=()
run_one() { # run_one NAME COMMAND
  local name=$1 command=$2 root log start end status
  root=$(mktemp -d "$work/root-$name.XXXXXX")
  rmdir "$root"
  roots+=("$root")
  log=$logs/$name.log
  say "$name: $command in $root (log $log)"
  prepare_root "$root"
  local runner=(chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash
    TERM=dumb LANG="${LANG:-C.UTF-8}" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
    bash -c "cd /root/virelo && $command")
  [ -n "$cpus" ] && runner=(taskset -c "$cpus" "${runner[@]}")
  [ "$limit" != 0 ] && runner=(timeout --kill-after=60 "$limit" "${runner[@]}")
  start=$(date +%s)
  # In the background, so that a signal is acted on at once, not when the
  # command ends.
  set +e
  "${runner[@]}" </dev/null >"$log" 2>&1 &
  child=$!
  wait "$child"
  status=$?
  child=
  set -e
  end=$(date +%s)
  names+=("$name")
  statuses+=("$status")
  durations+=("$((end - start))")
  say "$name: exit status $status after $((end - start)) s"
  if [ "$status" -ne 0 ]; then tail -n 30 "$log" | sed "s/^/  $name| /"; fi
  # Each command's system is gone before the next one starts.
  stop_inside "$root"
  unmount_all
  if [ "$keep" -eq 0 ]; then
    findmnt -rn -o TARGET | grep -q "^$root/" || rm -rf --one-file-system "$root"
  fi
}

say "commit $sha of $repo; logs in $logs"
[ "$only" = test ] || run_one demo "bash scripts/demo.sh"
[ "$only" = demo ] || run_one test "bash scripts/test.sh"

{
  echo "fresh-check: commit $sha, base $(cat "$base/.fresh-check-stamp")"
  for i in "${!names[@]}"; do
    d=${durations[i]}
    printf '  %-5s exit %-3s %6d s (%dh%02dm%02ds)  log %s\n' "${names[i]}" "${statuses[i]}" "$d" \
      $((d / 3600)) $((d % 3600 / 60)) $((d % 60)) "$logs/${names[i]}.log"
  done
} | tee "$logs/summary.txt"
for status in "${statuses[@]}"; do [ "$status" -eq 0 ] || exit 1; done
