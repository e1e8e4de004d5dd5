# Sourced by the scripts that configure a build for the Debian package (scripts/package.sh, and
# scripts/test.sh for the two builds it tests and then packs): how such a build is configured, for
# DEB_HOST_ARCH when it is set (a cross-build's target), else this machine's architecture.
# - CXXFLAGS, CFLAGS, LDFLAGS: the flags Debian builds its own packages with (dpkg-buildflags with
#   every hardening feature: fortified functions, the stack protector, full RELRO, immediate
#   binding), less -g, which the build type decides; CMake reads them when a build folder is
#   first configured. Run from the checkout's top: they name the sources relative to it.
# - PACKAGE_CONFIGURE: CMake's settings: optimised as Debian optimises (-O2, RelWithDebInfo, the
#   type CI's tests and benchmarks build), installed under /usr with Debian's multiarch library
#   folder (the face plugin's lib/<triplet>/vantor/).
# - PACKAGE_NO_DEBUG_INFO: the same build without debug information, for a build that is only
#   packed (cpack strips the programs): the same code, in four fifths of the processor time and,
#   with far shorter links, about half the wall time.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS CFLAGS LDFLAGS
PACKAGE_CONFIGURE=(
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr
  -DCMAKE_INSTALL_LIBDIR="lib/$(dpkg-architecture -a"${DEB_HOST_ARCH:-$(dpkg --print-architecture)}" -qDEB_HOST_MULTIARCH 2>/dev/null)"
)
PACKAGE_NO_DEBUG_INFO=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG")
