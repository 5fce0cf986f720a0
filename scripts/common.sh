# Shared by the scripts of this folder, which source it. Everything here is quick when there is nothing to do.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

say() { printf '\n==> %s\n' "$*"; }

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# install_packages LIST...: the missing packages of scripts/packages/LIST*.txt. The services that they enable, for the
# system or for every user, are kept from starting while they install and are then turned off, as a person who
# had none of them would expect: the tests start their own servers. A service that was enabled before stays as it was.
install_packages() {
  local list package missing=()
  for list in "$@"; do
    for package in $(grep -hv '^#' scripts/packages/"$list"*.txt); do
      [ "$(dpkg-query -Wf '${db:Status-Status}' "$package" 2>/dev/null)" = installed ] || missing+=("$package")
    done
  done
  command -v npm >/dev/null || missing+=(npm)
  [ ${#missing[@]} = 0 ] && return
  say "Installing ${missing[*]}"
  local enabled_before
  enabled_before=$(enabled_services)
  as_root apt-get update -qq
  forbid_new_services "$enabled_before"
  local status=0
  trap allow_services EXIT
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "${missing[@]}" || status=$?
  allow_services
  trap - EXIT
  turn_off_services_enabled_since "$enabled_before"
  return "$status"
}

# The services enabled for the system or for every user, one a line: "system UNIT", "user UNIT" or "init SCRIPT".
enabled_services() {
  local link
  for link in /etc/systemd/system/*.wants/* /etc/systemd/system/*.requires/*; do
    [ -L "$link" ] && echo "system ${link##*/}"
  done
  for link in /etc/systemd/user/*.wants/* /etc/systemd/user/*.requires/*; do
    [ -L "$link" ] && echo "user ${link##*/}"
  done
  # A script starts in several runlevels, under one name.
  for link in /etc/rc[2-5S].d/S[0-9][0-9]*; do
    [ -L "$link" ] && echo "init ${link##*/S[0-9][0-9]}"
  done | sort -u
}

# Debian's maintainer scripts start a service through invoke-rc.d or deb-systemd-invoke, which ask policy-rc.d first.
# Ours lets those run that were enabled before (an upgrade of a library may restart them) and forbids the rest.
# A policy that the machine has already stays in force.
policy_rc=/usr/sbin/policy-rc.d
forbid_new_services() {
  [ -e "$policy_rc" ] && return
  local allowed
  allowed=$(printf '%s\n' "$1" | sed -n 's/^[a-z]* \(.*\)/\1/p' | sed 'p; s/\.[a-z]*$//' | sort -u | tr '\n' '|')
  as_root tee "$policy_rc" >/dev/null <<POLICY
#!/bin/sh
# Written by the project's scripts/common.sh for one install, and removed after it.
while [ "\${1#-}" != "\$1" ]; do shift; done
case "\$1" in ${allowed}"") exit 0 ;; esac
exit 101
POLICY
  as_root chmod 755 "$policy_rc"
  policy_rc_ours=1
}
allow_services() {
  [ -n "${policy_rc_ours:-}" ] && as_root rm -f "$policy_rc"
  policy_rc_ours=
}

# turn_off_services_enabled_since LINES: with systemd running, disabled and stopped; without it, disabled in the files
# that a later boot would read. Disabled rather than masked, so that the person may enable one; Debian's upgrades of
# the package keep it off, since deb-systemd-helper then finds it was not left enabled.
turn_off_services_enabled_since() {
  local kind name turned_off=()
  while read -r kind name; do
    case "$kind" in
      system)
        if [ -d /run/systemd/system ]; then
          as_root systemctl disable --now --quiet "$name"
        elif command -v systemctl >/dev/null; then
          as_root systemctl disable --quiet "$name"
        else
          # What systemctl does where it is not installed: the links that enable the unit go.
          as_root rm -f /etc/systemd/system/*.wants/"$name" /etc/systemd/system/*.requires/"$name"
        fi
        ;;
      user)
        if command -v systemctl >/dev/null; then
          as_root systemctl --global disable --quiet "$name"
          # A user's manager that is running could have been told to start it since.
          if [ -d "/run/user/$(id -u)/systemd" ]; then systemctl --user stop --quiet "$name" 2>/dev/null || true; fi
        else
          as_root rm -f /etc/systemd/user/*.wants/"$name" /etc/systemd/user/*.requires/"$name"
        fi
        ;;
      init) as_root update-rc.d "$name" disable >/dev/null 2>&1 ;;
    esac
    turned_off+=("$name")
  done < <(comm -13 <(printf '%s\n' "$1" | sort) <(enabled_services | sort))
  [ ${#turned_off[@]} = 0 ] || say "Turned off the services that the install enabled: ${turned_off[*]}"
}

# The locked npm packages. One of them is Node 22, which every later step uses.
install_node_modules() {
  if ! cmp -s package-lock.json node_modules/.installed-lock; then
    say "Installing the npm packages"
    npm ci --loglevel=error
    # Debian's npm runs on Node 18, and leaves out the optional packages that need a later Node, among them the
    # native parts of the interface's build. A second pass on the Node that the first one installed puts them in.
    # That Node is told to trust the system's certificates, as Debian's own does.
    local locked_node
    locked_node=$(readlink -f node_modules/.bin/node)
    if [ "$(node --version)" != "$("$locked_node" --version)" ]; then
      "$locked_node" --use-openssl-ca "$(command -v npm)" ci --loglevel=error
    fi
    cp package-lock.json node_modules/.installed-lock
  fi
  PATH="$PWD/node_modules/.bin:$PATH"
}

# build PRESET [TARGET...]: sets $build_dir.
build() {
  local preset=$1
  shift
  build_dir=build
  [ "$preset" = release ] || build_dir=build/$preset
  say "Building ($preset); the first time takes several minutes"
  [ -f "$build_dir/build.ninja" ] || cmake --preset "$preset" --log-level=WARNING
  cmake --build "$build_dir" --parallel "$(nproc)" ${1:+--target "$@"}
}

# only_listed_programs LIST...: from here on PATH finds, beside the npm packages' programs, only those that a clean
# Debian 12 has once the lists are installed; any other program of this machine fails as it would fail there, and
# names its package (scripts/listed-programs). check_listed_programs then fails the run, since a clean machine would.
only_listed_programs() {
  local programs
  programs=$(scripts/listed-programs build/listed-programs "$@")
  PATH="$PWD/node_modules/.bin:$programs"
}
check_listed_programs() {
  [ -s build/listed-programs/unlisted ] || return 0
  say "The tests started programs that scripts/packages does not install, and which a clean machine lacks:"
  sort -u build/listed-programs/unlisted | while read -r program package; do
    echo "  $program, of the package $package: add it to scripts/packages/test.txt"
  done
  return 1
}
