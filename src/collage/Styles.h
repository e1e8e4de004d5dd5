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

// One row of the style table. Lengths are pixels at scale 1.
struct Style {
    std::string_view caption;  // the style panel's entry ("Classic White"), also its accessible name
    std::string_view summary;  // the command line's few words ("banner, white")
    int headerSize;
    int footerSize;
    Pixel background;  // 0xRRGGBB
    ArtRef header;
    ArtRef footer;
    std::span<const FilterStep> filters;  // in order of application
};

// How many styles the table holds: styles are numbered 1 to styleCount().
int styleCount();

// Style 1..styleCount(), or nullptr.
const Style* styleTable(int style);

// A picture of the art catalogue with the size the frame expects.
struct ArtPicture {
    std::string_view name;
    int width;
    int height;
};

// The pictures the app carries, in catalogue order.
std::span<const ArtPicture> artCatalogue();

}  // namespace vantor::collage
