# Shared by the scripts of this folder, which source it. Everything here is quick when there is nothing to do.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

say() { printf '\n==> %s\n' "$*"; }

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# install_packages LIST...: the missing packages of scripts/packages/LIST*.txt.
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
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "${missing[@]}"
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
