#!/usr/bin/env bash
# Installs a package of Vantor+ into a fresh Debian 12 root made with debootstrap (nothing but apt
# in it) and uses it there as a user would: apt-get pulls every dependency from Debian, then
# `vantor render --list 10` in a folder of its own, `vantor-service --help`, the desktop entry's
# command on the path and `man vantor`. Run as root, on the package's architecture:
#   bash scripts/try-package.sh ./vantor_1.3.0_amd64.deb [ROOT]   (ROOT: a new folder, default a temporary one)
set -euo pipefail
source "$(dirname "$0")/install-missing.sh"
package="$(realpath "$1")"
root="${2:-$(mktemp -d /var/tmp/vantor-root.XXXXXX)}"
install_missing debootstrap
[ -x "$root/usr/bin/apt-get" ] || debootstrap --variant=minbase bookworm "$root"
cp "$package" "$root/tmp/"
mount -t proc proc "$root/proc"
trap 'umount "$root/proc"' EXIT
chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive \
  bash -euo pipefail -c '
    apt-get update -qq
    apt-get install -y "/tmp/$1"
    apt-get install -y --no-install-recommends man-db >/dev/null   # to read the manual
    work="$(mktemp -d)" && cd "$work"
    vantor render --list 10
    width=$(od -An -tu1 -j16 -N4 collage.png | awk "{print \$1*16777216 + \$2*65536 + \$3*256 + \$4}")
    echo "collage.png is $width pixels wide"; [ "$width" = 411 ]
    vantor-service --help >/dev/null && echo "vantor-service --help: fine"
    exec_line=$(sed -n "s/^Exec=//p" /usr/share/applications/org.vantorplus.Vantor.desktop)
    echo "the desktop entry runs ${exec_line%% *}: $(command -v "${exec_line%% *}")"
    MANWIDTH=100 man vantor | grep -A3 -e "^ *--config FILE"
  ' bash "$(basename "$package")"
echo "$(basename "$package"): $(stat -c %s "$package") bytes; Depends: $(dpkg-deb --field "$package" Depends)"
echo "tried in $root"
