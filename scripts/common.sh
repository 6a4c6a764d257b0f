# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

install_packages() {
  local missing=()
  while read -r pkg; do
    case "$pkg" in ''|'#'*) continue ;; esac
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < "$ROOT/scripts/packages.txt"
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build DIR TYPE [cmake definitions...] [--target TARGET...]
build() {
  local dir="$1" type="$2"; shift 2
  local defs=()
  while [ $# -gt 0 ] && [ "$1" != "--target" ]; do defs+=("$1"); shift; done
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "${defs[@]}" >/dev/null
  cmake --build "$dir" -j "$(nproc)" "$@"
}

# start_xvfb [SCREEN]: starts a private Xvfb with the screen WIDTHxHEIGHTxDEPTH (default $TAVIRMO_SCREEN, else
# 1280x1024x24) and exports DISPLAY; XVFB_PID holds its pid. The server picks a free display number itself
# (-displayfd) and reports it once it listens, so two jobs starting at once never share or steal one. It
# does not start afresh when its last client leaves (-noreset): the next test program would meet it while
# it does, and be refused.
start_xvfb() {
  local screen="${1:-${TAVIRMO_SCREEN:-1280x1024x24}}" fifo n=""
  fifo="$(mktemp -u "${TMPDIR:-/tmp}/tavirmo-xvfb.XXXXXX")"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r -t 30 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
    echo "could not start Xvfb" >&2
    return 1
  fi
  export DISPLAY=":$n"
}
