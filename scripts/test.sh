#!/usr/bin/env bash
# Installs what is needed (apt-get), builds everything with warnings as errors and
# passes every test: the C++ files in the house style, ctest inside a private D-Bus session with an unlocked
# gnome-keyring and throwaway XDG folders (the fault suite's short run among them), then the
# logic's tests once more built alone with AddressSanitizer and UndefinedBehaviorSanitizer, the
# service's tests with ThreadSanitizer, clang-tidy's performance checks, every fuzz target for a
# few seconds, and the whole app cross-built for 64-bit ARM with the logic's and the collage
# module's tests under qemu-user; last the Debian packages for amd64 and arm64, each made of the
# build whose tests passed (scripts/package.sh --pack).
set -euo pipefail
cd "$(dirname "$0")/.."
# The system's own tools (Debian's python3 with its packages) before anything a user put first.
export PATH="/usr/sbin:/usr/bin:/sbin:/bin:$PATH"
bash scripts/install-deps.sh
VANTOR_ARM64_APP=1 bash scripts/install-arm64-deps.sh
jobs="$(nproc)"

# The house style first: it costs a second and says at once what a formatter would change.
bash scripts/format.sh --check

# Configured as the Debian package's build is (scripts/package-build.sh: -O2 -g with Debian's
# hardening flags, for /usr), so the amd64 package is made of the programs tested here. The compile
# commands are for scripts/tidy.sh.
(source scripts/package-build.sh && cmake -S . -B build-test -G Ninja "${PACKAGE_CONFIGURE[@]}" \
   -DVANTOR_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
cmake --build build-test -j"$jobs"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{config,data,cache,runtime}
chmod 700 "$scratch/runtime"
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=offscreen
# The keyring daemon ends with the private bus. A test that fails is run once more, alone: on a
# loaded two-core machine the sign-in helper's web engine now and then shows no page within its
# 30 s (about one launch in a few hundred, not yet understood); a second failure fails the run, and
# a pass on the second try is named in the log as flaky.
dbus-run-session -- bash -c '
  eval "$(printf %s test-password | gnome-keyring-daemon --unlock --components=secrets)"
  ctest --test-dir build-test --output-on-failure -j"$1" --timeout 300 && exit 0
  failed="$(tr "\n" " " < build-test/Testing/Temporary/LastTestsFailed.log)"
  echo "test.sh: running the failed tests once more, one at a time: $failed" >&2
  ctest --test-dir build-test --rerun-failed --output-on-failure --timeout 300 || exit 1
  echo "test.sh: FLAKY (failed, then passed alone): $failed" >&2' \
  bash "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVANTOR_WERROR=ON -DVANTOR_LOGIC_ONLY=ON \
      -DVANTOR_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 300

# clang-tidy's performance checks over our own sources, on the test build's compile commands.
JOBS="$jobs" bash scripts/tidy.sh build-test

# The service and its tests once more with ThreadSanitizer: it serves on threads of its own and,
# in-process, shares its state with the app.
# -O1 -g1 builds in little more than half the time of -O2 -g and keeps lines in the reports.
# gcc warns that ThreadSanitizer does not see Asio's fences (-Wtsan); Asio hands a handler from
# thread to thread under a mutex, which it does see. tests/service/tsan.supp says what it hides.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
      -DVANTOR_WERROR=ON -DVANTOR_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread -Wno-tsan" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
cmake --build build-tsan -j"$jobs" --target service_tests vantor-service
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/service/tsan.supp" \
  ctest --test-dir build-tsan -L service --output-on-failure -j"$jobs" --timeout 300

# Every fuzz target for a few seconds on its seeds (longer runs: see fuzz/README.md). Unoptimised:
# it builds in less than half the time, and a few seconds need no speed.
FUZZ_JOBS="$jobs" FUZZ_OPTIMIZE="-O0" bash scripts/fuzz.sh 4

# The whole app for 64-bit ARM (Debian's cross compiler and the arm64 libraries of multiarch),
# configured as the arm64 package's build is, without debug information, which the package does
# not keep (four fifths of the processor time of -O2 -g, and with its far shorter links about half
# the wall time); the logic's and the collage module's tests under
# qemu-user: NEON and SVE at qemu's default 512-bit vectors, then the kernels once more at 128,
# 256 and 2048 bits, where the fixed-length SVE targets and the widest vectors run.
(export DEB_HOST_ARCH=arm64 && source scripts/package-build.sh &&
 cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake "${PACKAGE_CONFIGURE[@]}" \
       "${PACKAGE_NO_DEBUG_INFO[@]}" -DVANTOR_WERROR=ON -DVANTOR_APP_TESTS=OFF -DVANTOR_BENCH=OFF)
cmake --build build-arm64 -j"$jobs"
ctest --test-dir build-arm64 --output-on-failure -j"$jobs" --timeout 300
for bytes in 16 32 256; do
  qemu-aarch64 -L /usr/aarch64-linux-gnu -cpu max,sve-default-vector-length="$bytes" \
    build-arm64/tests/collage/vantor_collage_tests --gtest_filter='Compiled/KernelTarget.*' --gtest_brief=1
done

# The Debian packages of the two builds just tested, each checked by lintian.
bash scripts/package.sh --pack build-test
bash scripts/package.sh --pack build-arm64
echo "All tests passed."
