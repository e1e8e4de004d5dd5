#!/usr/bin/env bash
# Installs what is needed (apt-get), builds everything with warnings as errors and
# passes every test: the C++ files in the house style, ctest inside a private D-Bus session with an unlocked
# gnome-keyring and throwaway XDG folders (the fault suite's short run among them), then the
# logic's tests once more built alone with AddressSanitizer and UndefinedBehaviorSanitizer, the
# service's tests with ThreadSanitizer, clang-tidy's performance checks, every fuzz target for a
# few seconds, and the logic and the collage module built for 64-bit ARM and tested under qemu-user;
# last the Debian package for amd64 (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
# The system's own tools (Debian's python3 with its packages) before anything a user put first.
export PATH="/usr/sbin:/usr/bin:/sbin:/bin:$PATH"
bash scripts/install-deps.sh
bash scripts/install-arm64-deps.sh
jobs="$(nproc)"

# The house style first: it costs a second and says at once what a formatter would change.
bash scripts/format.sh --check

# The compile commands are for scripts/tidy.sh.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTOR_WERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build build-test -j"$jobs"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{config,data,cache,runtime}
chmod 700 "$scratch/runtime"
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=offscreen
# The keyring daemon ends with the private bus.
dbus-run-session -- bash -c '
  eval "$(printf %s test-password | gnome-keyring-daemon --unlock --components=secrets)"
  exec ctest --test-dir build-test --output-on-failure -j"$1" --timeout 300' bash "$jobs"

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

# The logic and the collage module for 64-bit ARM (Debian's cross compiler and the
# arm64 libraries of multiarch), their tests under qemu-user: NEON and SVE at
# qemu's default 512-bit vectors, then the kernels once more at 128, 256 and 2048
# bits, where the fixed-length SVE targets and the widest vectors run.
cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
      -DCMAKE_BUILD_TYPE=Release -DVANTOR_WERROR=ON -DVANTOR_LOGIC_ONLY=ON -DVANTOR_BENCH=OFF
cmake --build build-arm64 -j"$jobs"
ctest --test-dir build-arm64 --output-on-failure -j"$jobs" --timeout 300
for bytes in 16 32 256; do
  qemu-aarch64 -L /usr/aarch64-linux-gnu -cpu max,sve-default-vector-length="$bytes" \
    build-arm64/tests/collage/vantor_collage_tests --gtest_filter='Compiled/KernelTarget.*' --gtest_brief=1
done

# The Debian package, from a Release build with Debian's hardening flags, checked by lintian
# (about 3.5 minutes on two cores). The arm64 package (scripts/package.sh arm64: the whole app
# cross-built, about 4 minutes more and its Qt to install) does not fit CI's 30 minutes beside it.
JOBS="$jobs" bash scripts/package.sh
echo "All tests passed."
