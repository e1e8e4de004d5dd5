#!/usr/bin/env bash
# Makes the Debian package of Vantor+ from a release build with Debian's flags, for /usr
# (scripts/package-build.sh), and checks it with lintian (any error fails):
#   bash scripts/package.sh               # this machine's architecture: build-package/, ./vantor_1.3.0_amd64.deb
#   bash scripts/package.sh arm64         # the aarch64 cross-build: build-package-arm64/, ./vantor_1.3.0_arm64.deb
#   bash scripts/package.sh --pack BUILD  # packs BUILD as it stands, a build configured the same way
#                                         # (CI packs the very builds whose tests it ran)
# Then, as root: apt install ./vantor_1.3.0_amd64.deb (apt pulls every dependency from Debian).
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="/usr/sbin:/usr/bin:/sbin:/bin:$PATH"
host="$(dpkg --print-architecture)"

# The setting $2 in the CMake cache of the build folder $1.
configured() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

pack() {
  local build="$1" arch
  arch="$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")"
  arch="${arch:-$host}"
  # dpkg-buildflags, and dpkg-shlibdeps under cpack, answer for the target's architecture.
  [ "$arch" = "$host" ] || export DEB_HOST_ARCH="$arch"
  source scripts/package-build.sh
  # Configured as scripts/package-build.sh says, with debug information or without.
  local want debug="CMAKE_CXX_FLAGS_RELWITHDEBINFO=$(configured "$build" CMAKE_CXX_FLAGS_RELWITHDEBINFO)"
  [ "$debug" = "${PACKAGE_NO_DEBUG_INFO[0]#-D}" ] || debug="CMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g -DNDEBUG"
  for want in "${PACKAGE_CONFIGURE[@]#-D}" "$debug" "CMAKE_CXX_FLAGS=$CXXFLAGS" \
              "CMAKE_EXE_LINKER_FLAGS=$LDFLAGS" "CMAKE_MODULE_LINKER_FLAGS=$LDFLAGS"; do
    [ "$(configured "$build" "${want%%=*}")" = "${want#*=}" ] || {
      echo "package.sh: $build is not configured as a package's build is (${want%%=*}: '$(configured "$build" "${want%%=*}")', not '${want#*=}')" >&2
      exit 2
    }
  done
  rm -f "$build"/vantor_*.deb
  (cd "$build" && cpack -G DEB)
  local package
  package="$(basename "$build"/vantor_*_"$arch".deb)"
  cp "$build/$package" .
  lintian --fail-on error "$package" || {
    echo "package.sh: lintian found errors in $package" >&2
    exit 1
  }
  echo "$package: $(stat -c %s "$package") bytes"
  dpkg-deb --field "$package" Depends
}

bash scripts/install-deps.sh
if [ "${1:-}" = --pack ]; then
  [ -f "${2:-}/CMakeCache.txt" ] || { echo "usage: package.sh --pack BUILD (a configured build folder)" >&2; exit 2; }
  pack "$2"
  exit 0
fi

arch="${1:-$host}"
configure=(-G Ninja -DVANTOR_TESTS=OFF -DVANTOR_BENCH=OFF)
build=build-package
if [ "$arch" != "$host" ]; then
  [ "$arch" = arm64 ] || { echo "package.sh: only $host and arm64 are built here, not $arch" >&2; exit 2; }
  VANTOR_ARM64_APP=1 bash scripts/install-arm64-deps.sh
  build=build-package-arm64
  configure+=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
  export DEB_HOST_ARCH=arm64
fi
(source scripts/package-build.sh &&
 cmake -S . -B "$build" "${PACKAGE_CONFIGURE[@]}" "${PACKAGE_NO_DEBUG_INFO[@]}" "${configure[@]}")
cmake --build "$build" -j"${JOBS:-$(nproc)}"
pack "$build"
