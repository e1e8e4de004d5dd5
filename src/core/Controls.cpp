/*
 * Builds control and label names from list sizes and series numbers, and reads the number back out
 * of a series name.
 */
#include "core/Controls.h"

#include <charconv>

#include "collage/Layouts.h"

namespace vantor::core {

const std::vector<ListEntry>& listEntries()
{
    // Built on the first call; later calls return the same vector.
    static const std::vector<ListEntry> entries = [] {
        std::vector<ListEntry> out;
        for (const int size : collage::kListSizes) {
            const std::string n = std::to_string(size);
            out.push_back({size, "top" + n, "rec" + n, "Top " + n});
        }
        return out;
    }();
    return entries;
}

std::string seriesControl(std::string_view series, int n)
{
    return std::string(series) + std::to_string(n);
}

std::string seriesRec(std::string_view series, int n)
{
    return seriesControl(series, n) + "rec";
}

int seriesNumber(std::string_view series, std::string_view control)
{
    if (!control.starts_with(series)) return 0;
    const std::string_view digits = control.substr(series.size());
    // Refusing a leading zero leaves one spelling per number: "style3" gives 3, "style03" gives 0.
    if (digits.empty() || digits.front() == '0') return 0;
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The digits must reach the end, so the label name "style3rec" gives 0.
    return error == std::errc{} && end == digits.data() + digits.size() && n > 0 ? n : 0;
}

}  // namespace vantor::core
