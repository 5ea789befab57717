# Shared by scripts/run, scripts/test and scripts/bench. Sourced, not run.
# Installs what is missing (Debian packages with apt-get, npm packages with
# npm ci) and builds. Every step is idempotent.
set -euo pipefail

OVD_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OVD_JOBS=${OVD_JOBS:-$(nproc)}
export npm_config_update_notifier=false NO_COLOR=1

# Debian packages the host, its tests and the end-to-end suite need.
OVD_PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libgtk-3-dev libwebkit2gtk-4.1-dev libkeybinder-3.0-dev libayatana-appindicator3-dev
  libsecret-1-dev libsqlite3-dev libcurl4-openssl-dev libssl-dev libbrotli-dev libicu-dev
  nlohmann-json3-dev libcpp-httplib-dev libgtest-dev libgmock-dev
  xvfb xauth openbox xdotool x11-utils dbus dbus-x11 gnome-keyring libsecret-tools
  webkit2gtk-driver openssl procps libxdamage-dev imagemagick
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
  poppler-utils qpdf libxml2-utils xclip sqlite3 iproute2 util-linux
  fonts-noto-color-emoji ccache librsvg2-bin
)

ovd_log() { printf '\n== %s\n' "$*" >&2; }

ovd_install_packages() {
  local missing=()
  for p in "${OVD_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
  if [ ${#missing[@]} -gt 0 ]; then
    ovd_log "installing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
  local major
  major=$(node -p 'process.versions.node.split(".")[0]')
  if [ "$major" -lt 20 ]; then
    echo "Node.js 20.19 or later is needed to build the page (found $(node --version))." >&2
    exit 1
  fi
}

# ovd_with_progress <what> <command…>
# Runs a command that prints nothing while it works, with a line every 10 s
# that says it still is and for how long; its own status is returned.
ovd_with_progress() {
  local what=$1 start=$SECONDS ticker rc=0
  shift
  # The sleep holds none of the caller's outputs, so none stays open after the command.
  (while sleep 10 </dev/null >/dev/null 2>&1; do printf '   … %s, %d s so far\n' "$what" $((SECONDS - start)) >&2; done) &
  ticker=$!
  "$@" || rc=$?
  kill "$ticker" 2>/dev/null || true
  wait "$ticker" 2>/dev/null || true
  return "$rc"
}

ovd_install_npm() {
  local dir count started
  for dir in "$OVD_ROOT/ui" "$OVD_ROOT/tests/e2e"; do
    [ -f "$dir/package-lock.json" ] || continue
    # npm ci only when the lock file changed since the last install. What
    # npm's cache holds it takes without asking the registry again: the lock
    # file fixes each package's version and checksum.
    if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
       [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      started=$SECONDS
      count=$(node -p 'Object.keys(require(process.argv[1]).packages).length - 1' "$dir/package-lock.json" 2>/dev/null || echo some)
      ovd_log "npm ci in ${dir#$OVD_ROOT/}: installing $count packages (about a minute on a first install)"
      (cd "$dir" && ovd_with_progress "installing the packages of ${dir#$OVD_ROOT/}" npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
      echo "   npm ci in ${dir#$OVD_ROOT/}: done in $((SECONDS - started)) s" >&2
    fi
  done
}

# The test build names the maker's hosts with test names that only the test
# hooks resolve (to loopback); the release build keeps the defaults.
OVD_TEST_CONFIG=(
  -DOVD_TEST_HOOKS=ON
  -DOVD_MAKER_DOMAIN=orvaco.test
  -DOVD_SITE_HOST=orvaco.test
  -DOVD_PROXY_HOST=proxy.orvaco.test
)

# ovd_build release|test|sanitize [targets…]
# Configures every time (cheap when nothing changed), so changed flags and
# cache values always take effect; builds the targets given, else all.
#   release   GCC, no test hooks
#   test      GCC, the test hooks and the test hosts
#   sanitize  clang with ASan + UBSan and the libFuzzer targets; the test
#             hooks and hosts; embeds the test build's page (build it first)
ovd_build() {
  local kind=$1 dir="$OVD_ROOT/build/$1"
  shift
  local flags=(-DOVD_TEST_HOOKS=OFF)
  # Full debug information, except in CI, where nobody opens a debugger and
  # line tables (for backtraces) cost a fraction of the compile time. The
  # sanitizer build keeps only line tables, which is all its reports use.
  local optimise="-O2 -g -DNDEBUG"
  [[ ${CI:-} == true ]] && optimise="-O2 -g1 -DNDEBUG"
  case "$kind" in
    release) ;;
    test) flags=("${OVD_TEST_CONFIG[@]}") ;;
    sanitize)
      optimise="-O1 -gline-tables-only -DNDEBUG"
      flags=("${OVD_TEST_CONFIG[@]}" -DOVD_SANITIZE=ON -DOVD_BUILD_PAGE=OFF
        "-DOVD_UI_DIST=$OVD_ROOT/build/test/ui-dist"
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
    *) echo "ovd_build: unknown build $kind" >&2; return 2 ;;
  esac
  # The test and release builds compile most of the program's sources alike,
  # each in its own folder: one compiler cache (not keyed on the folder)
  # lets the second take what the first compiled.
  if command -v ccache >/dev/null; then
    flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_DIR=${CCACHE_DIR:-$OVD_ROOT/build/ccache} CCACHE_NOHASHDIR=true
  fi
  ovd_log "configuring and building the $kind build${*:+ ($*)}"
  cmake -S "$OVD_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$optimise" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$optimise" >/dev/null
  ninja -C "$dir" -j "$OVD_JOBS" "$@"
}

# The sanitizer build's targets: the unit tests (with the harness and the
# screenshot helper they run) and the fuzz targets.
OVD_SANITIZE_TARGETS=(ovd_unit_tests ovd-harness ovd-screenshot ovd_fuzz_targets)

# Runs a command inside a private desktop session: Xvfb, a D-Bus session
# bus, an unlocked keyring in a throwaway HOME and, when asked for with
# OVD_WM=1, the openbox window manager.
ovd_with_desktop() {
  "$OVD_ROOT/scripts/with-desktop" "$@"
}
