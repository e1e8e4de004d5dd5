# Cross-build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu, against
# the arm64 libraries of Debian's multiarch (libhwy-dev:arm64, libgtest-dev:arm64,
# libpng-dev:arm64, see scripts/install-arm64-deps.sh) and ISA-L's unpacked beside them. The tests run under
# qemu-user: ctest calls them through CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DVANTOR_LOGIC_ONLY=ON
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries and packages from the multiarch folders only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# ISA-L's arm64 packages cannot be installed beside the amd64 ones: scripts/install-arm64-deps.sh
# unpacks them here, and their libisal.pc names this folder. The programs find the library there
# through their build RPATH (the tests under qemu); the installed ones through Debian's libisal2.
# packaging/CMakeLists.txt tells dpkg-shlibdeps of the folder (VANTOR_UNPACKED_LIBDIR).
get_filename_component(VANTOR_UNPACKED_LIBDIR ${CMAKE_CURRENT_LIST_DIR}/../build-deps/arm64/usr/lib/aarch64-linux-gnu ABSOLUTE)
if(EXISTS ${VANTOR_UNPACKED_LIBDIR}/pkgconfig)
  set(ENV{PKG_CONFIG_LIBDIR} ${VANTOR_UNPACKED_LIBDIR}/pkgconfig:$ENV{PKG_CONFIG_LIBDIR})
else()
  unset(VANTOR_UNPACKED_LIBDIR)
endif()

find_program(VANTOR_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTOR_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)

# Qt's programs that run at build time (moc, rcc, the QML compilers) are the host's, from
# Debian's amd64 Qt packages; its libraries and CMake packages are arm64 (qt6-base-dev:arm64 ...).
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Debian's name of the architecture, for the package (packaging/CMakeLists.txt).
set(VANTOR_DEBIAN_ARCH arm64)
