// Debian's Highway 1.0.3 calibrates the timer of its micro-benchmark library in a static
// initializer of libhwy.so: a loop of about 4 ms at the load of every program that links it,
// before main. The programs never use that benchmark, so they define the calibration as its
// trivial answer; the dynamic linker binds libhwy's own call to the program's definition.
// Linked into the executables only (an object library), never into a shared library.
#include <hwy/nanobenchmark.h>

namespace hwy::platform {

uint64_t TimerResolution()
{
    return 1;
}

}  // namespace hwy::platform
