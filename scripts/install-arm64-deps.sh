#!/usr/bin/env bash
# Installs what the 64-bit ARM cross-build needs (cmake/aarch64-linux-gnu.cmake):
# Debian's cross compiler, qemu-user to run the tests, and the arm64 builds of the
# libraries through Debian's multiarch. Run after scripts/install-deps.sh (the
# arm64 packages must match the versions of their amd64 twins), as root or with sudo.
set -euo pipefail
source "$(dirname "$0")/install-missing.sh"
PACKAGES=(
  g++-aarch64-linux-gnu qemu-user
  libhwy-dev:arm64 libgtest-dev:arm64 libpng-dev:arm64
)
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $SUDO dpkg --add-architecture arm64
fi
install_missing "${PACKAGES[@]}"
