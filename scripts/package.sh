#!/usr/bin/env bash
# Makes the Debian package of Vantor+ from a Release build with Debian's hardening flags, and
# checks it with lintian (any error fails):
#   bash scripts/package.sh          # this machine's architecture: build-package/, ./vantor_1.3.0_amd64.deb
#   bash scripts/package.sh arm64    # the aarch64 cross-build: build-package-arm64/, ./vantor_1.3.0_arm64.deb
# Then, as root: apt install ./vantor_1.3.0_amd64.deb (apt pulls every dependency from Debian).
set -euo pipefail
cd "$(dirname "$0")/.."
export PATH="/usr/sbin:/usr/bin:/sbin:/bin:$PATH"
host="$(dpkg --print-architecture)"
arch="${1:-$host}"
bash scripts/install-deps.sh
configure=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTOR_TESTS=OFF -DVANTOR_BENCH=OFF)
build=build-package
if [ "$arch" != "$host" ]; then
  [ "$arch" = arm64 ] || { echo "package.sh: only $host and arm64 are built here, not $arch" >&2; exit 2; }
  VANTOR_ARM64_APP=1 bash scripts/install-arm64-deps.sh
  build=build-package-arm64
  configure+=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
  # dpkg-buildflags, and dpkg-shlibdeps under cpack, answer for the target's architecture.
  export DEB_HOST_ARCH=arm64
fi
# The flags Debian builds its own packages with (fortified functions, full RELRO), read when the
# folder is first configured.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
export CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build" "${configure[@]}"
cmake --build "$build" -j"${JOBS:-$(nproc)}"
rm -f "$build"/vantor_*.deb
(cd "$build" && cpack -G DEB)
package="$(basename "$build"/vantor_*_"$arch".deb)"
cp "$build/$package" .
lintian --fail-on error "$package" || {
  echo "package.sh: lintian found errors in $package" >&2
  exit 1
}
echo "$package: $(stat -c %s "$package") bytes"
dpkg-deb --field "$package" Depends
