#!/usr/bin/env bash
# Installs what Vantor+ needs to build, test and run on Debian 12, with apt-get.
# Run as root, or with sudo available.
set -euo pipefail
source "$(dirname "$0")/install-missing.sh"
PACKAGES=(
  # toolchain
  cmake g++ ninja-build pkg-config git
  # logic
  nlohmann-json3-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Qt platform layer
  qt6-base-dev qtkeychain-qt6-dev libsecret-1-0
  # Qt's CMake package looks for XKB on every configure; without it CMake prints "Could NOT find XKB"
  libxkbcommon-dev
  # the HTTP client (libcurl on the Qt event loop) and the photo decoder
  libcurl4-openssl-dev libjpeg62-turbo-dev
  # the sign-in web view (Qt WebEngine in Qt Quick)
  qt6-webengine-dev qml6-module-qtwebengine
  # the screen: Qt Quick and the QML modules it imports, a software GL, and for its tests a
  # virtual X display and the accessibility bus with a client
  qt6-declarative-dev qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-templates
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel libgl1-mesa-dri
  xvfb xauth at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  # the sign-in helper's window on a desktop: a window manager on the virtual display, the X
  # tools that look at the windows (xprop, xwininfo) and one that types as a person does (xdotool)
  openbox x11-utils xdotool
  # and on a Wayland compositor: weston (its headless back end) with Qt's Wayland plugin
  weston qt6-wayland
  # keychain for the tests: a private D-Bus session with gnome-keyring
  gnome-keyring dbus dbus-x11
  # local service, and its face detector for a folder's portraits (OpenCV's cascade and its data)
  libboost-dev libfreetype-dev nettle-dev libopencv-objdetect-dev opencv-data
  # HTTP clients of the tests and benchmarks
  libcpp-httplib-dev
  # the filters' SIMD kernels
  libhwy-dev
  # images (ISA-L's igzip compresses the large PNGs)
  libdeflate-dev libturbojpeg0-dev libpng-dev zlib1g-dev libisal-dev
  # protocol tests with a real OAuth client library, and fetching in tests
  python3 python3-requests-oauthlib python3-google-auth-oauthlib python3-pil curl
  # the hostile-client benchmark (bench/service/hostile_bench.py) reads the service's sockets with ss
  iproute2
  # the hostile-feed benchmark (bench/render/hostile_bench.py) takes the app's peak memory from GNU time
  time
  # fuzzing: clang with libFuzzer and the sanitizer runtimes, and the symbolizer for their reports
  clang libclang-rt-14-dev llvm
  # house style as tooling: clang-tidy's performance checks (scripts/tidy.sh), clang-format (scripts/format.sh)
  clang-tidy clang-format
  # the art generator (tools/make_art.py): its display faces
  fonts-quicksand fonts-cabinsketch fonts-roboto-slab
  # the installed app's checks (tests/install) and the Debian package (scripts/package.sh):
  # desktop-file-validate, appstreamcli, man, systemd-analyze, objcopy and strings,
  # dpkg-shlibdeps and dpkg-buildflags (cpack), lintian
  desktop-file-utils appstream man-db systemd binutils dpkg-dev lintian
)
install_missing "${PACKAGES[@]}"
