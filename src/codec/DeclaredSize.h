#pragma once
// The width and height a PNG's or JPEG's header declares, read without decoding anything: what
// the loader weighs a decode by before it starts one, and what the fuzzer leaves out by.
#include <optional>
#include <string_view>

namespace vantor::codec {

struct DeclaredSize {
    long long width = 0;
    long long height = 0;
};

// As far as a quick look finds them: none for bytes that are neither, or that end before a
// JPEG's frame header. The values are as written (up to 2^32 - 1 for a PNG), not checked.
std::optional<DeclaredSize> declaredSize(std::string_view bytes);

}  // namespace vantor::codec
