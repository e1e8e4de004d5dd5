#!/usr/bin/env bash
# Installs what the 64-bit ARM cross-build needs (cmake/aarch64-linux-gnu.cmake):
# Debian's cross compiler, qemu-user to run the tests, and the arm64 builds of the
# libraries through Debian's multiarch (Qt's among them, for the whole app's package), ISA-L's
# unpacked in build-deps/arm64. Run after scripts/install-deps.sh (the
# arm64 packages must match the versions of their amd64 twins), as root or with sudo.
set -euo pipefail
source "$(dirname "$0")/install-missing.sh"
PACKAGES=(
  g++-aarch64-linux-gnu qemu-user
  libhwy-dev:arm64 libgtest-dev:arm64 libpng-dev:arm64
)
# The whole app, for the arm64 package (VANTOR_ARM64_APP=1, as scripts/package.sh arm64 asks):
# Qt, the keychain, the HTTP client, the service's and the codecs' libraries; Qt's build-time
# programs are the amd64 ones. OpenCV's arm64 -dev packages cannot sit beside the amd64 ones, so
# the arm64 package has no face plugin and crops folder photos at their centre.
if [ "${VANTOR_ARM64_APP:-0}" = 1 ]; then
  PACKAGES+=(
    qt6-base-dev:arm64 qt6-declarative-dev:arm64 qt6-webengine-dev:arm64 qtkeychain-qt6-dev:arm64
    libcurl4-openssl-dev:arm64 libboost-dev:arm64 libfreetype-dev:arm64 nettle-dev:arm64
    libturbojpeg0-dev:arm64 libjpeg62-turbo-dev:arm64 libdeflate-dev:arm64 zlib1g-dev:arm64
  )
fi
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi
install_missing "${PACKAGES[@]}"

# ISA-L (the PNG writer's igzip): neither libisal2 nor libisal-dev is Multi-Arch: same, so their
# arm64 builds cannot be installed beside the amd64 ones. Their packages, of the amd64 twins'
# version, are unpacked instead into build-deps/arm64 of this checkout, where
# cmake/aarch64-linux-gnu.cmake finds them (libisal.pc, made to point there); the arm64 package
# names libisal2 itself (packaging/CMakeLists.txt).
deps="$(cd "$(dirname "$0")/.." && pwd)/build-deps/arm64"
isal="$(dpkg-query -W -f='${Version}' libisal-dev)"
if [ "$(cat "$deps/isal.version" 2>/dev/null)" != "$isal" ]; then
  downloads="$(mktemp -d)"
  # apt fetches as its own user where it can write.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$downloads"; fi
  (cd "$downloads" && apt-get download -q "libisal2:arm64=$isal" "libisal-dev:arm64=$isal")
  rm -rf "$deps"
  mkdir -p "$deps"
  for deb in "$downloads"/*.deb; do dpkg-deb -x "$deb" "$deps"; done
  rm -rf "$downloads"
  sed -i "s|^prefix=.*|prefix=$deps/usr|" "$deps/usr/lib/aarch64-linux-gnu/pkgconfig/libisal.pc"
  echo "$isal" > "$deps/isal.version"
fi
