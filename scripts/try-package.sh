#!/usr/bin/env bash
# Installs a package of Vantor+ into a fresh Debian 12 root made with debootstrap (nothing but apt
# in it) and uses it there as a user would: apt-get pulls every dependency from Debian, then
# `vantor render --list 10` in a folder of its own, a folder of photos framed by the installed face
# detector (and cropped at the centre without it), `vantor-service --help`, the sign-in helper, the
# installed screen (offscreen) up to its window, the desktop entry's command on the path and
# `man vantor`. Run as root, on the package's architecture:
#   bash scripts/try-package.sh ./vantor_1.3.0_amd64.deb [ROOT]   (ROOT: a new folder, default a temporary one)
set -euo pipefail
source "$(dirname "$0")/install-missing.sh"
package="$(realpath "$1")"
root="${2:-$(mktemp -d /var/tmp/vantor-root.XXXXXX)}"
install_missing debootstrap
[ -x "$root/usr/bin/apt-get" ] || debootstrap --variant=minbase bookworm "$root"
cp "$package" "$root/tmp/"
rm -rf "$root/tmp/people" && mkdir "$root/tmp/people"
cp "$(dirname "$0")/../tests/service/data/astronaut-portrait.jpg" "$root/tmp/people/"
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
    # A folder of photos, framed by the installed face detector; without it, cropped at the centre,
    # which is another picture (the face is near the top of the photo).
    plugin=$(dpkg -L vantor | grep "/vantor-faces\.so$")
    vantor render --people /tmp/people --list 10 --out framed.png 2>faces.txt
    ! grep -q "cropped at their centre" faces.txt && echo "the face detector: $plugin"
    mv "$plugin" "$plugin.aside"
    vantor render --people /tmp/people --list 10 --out centre.png 2>faces.txt
    mv "$plugin.aside" "$plugin"
    grep "cropped at their centre" faces.txt
    ! cmp -s framed.png centre.png && echo "framed.png, by the face detector, is not centre.png"
    vantor-service --help >/dev/null && echo "vantor-service --help: fine"
    /usr/libexec/vantor/vantor-signin --help | head -1
    # The installed screen, offscreen: it loads its window, then reports the missing configuration
    # there and on standard error (a screen that cannot load its window ends with another line).
    QT_QPA_PLATFORM=offscreen timeout 120 vantor --config missing.conf 2>screen.txt >/dev/null &
    until grep -q "^vantor-screen: " screen.txt || ! kill -0 $! 2>/dev/null; do sleep 0.2; done
    kill $! 2>/dev/null || true
    grep -m1 "^vantor-screen: " screen.txt | grep "missing\.conf" || { cat screen.txt; exit 1; }
    exec_line=$(sed -n "s/^Exec=//p" /usr/share/applications/org.vantorplus.Vantor.desktop)
    echo "the desktop entry runs ${exec_line%% *}: $(command -v "${exec_line%% *}")"
    MANWIDTH=100 man vantor | grep -A3 -e "^ *--config FILE"
  ' bash "$(basename "$package")"
echo "$(basename "$package"): $(stat -c %s "$package") bytes; Depends: $(dpkg-deb --field "$package" Depends)"
echo "tried in $root"
