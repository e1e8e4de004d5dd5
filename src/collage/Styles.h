#pragma once
// The style table (bands, background, art, filters) and the art catalogue.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "collage/Image.h"

namespace vantor::collage {

// A header or footer picture of a style: a catalogue name, or a stem that
// takes the list size ("header" -> "header25"); an empty name means none.
struct ArtRef {
    std::string_view name;
    bool byListSize = false;

    bool none() const { return name.empty(); }
    std::string nameFor(int listSize) const;  // "" for none
};

// One parameter value of a filter: up to three real components.
struct FilterSetting {
    std::string_view parameter;
    std::array<double, 3> values{};
    std::size_t length = 1;

    std::span<const double> components() const { return std::span(values).first(length); }
};

// One filter of a style, with every parameter it sets before it runs.
struct FilterStep {
    std::string_view filter;  // "con", "sep", "outline", "bal"
    std::span<const FilterSetting> settings;
};

// One row of the style table.
struct Style {
    int headerSize;
    int footerSize;
    Pixel background;  // 0xRRGGBB
    ArtRef header;
    ArtRef footer;
    std::span<const FilterStep> filters;  // in order of application
};

inline constexpr int kStyleCount = 11;

// Style 1..11, or nullptr.
const Style* styleTable(int style);

// A picture of the art catalogue with the size the frame expects.
struct ArtPicture {
    std::string_view name;
    int width;
    int height;
};

// The 22 pictures the app carries, in catalogue order.
std::span<const ArtPicture> artCatalogue();

}  // namespace vantor::collage
