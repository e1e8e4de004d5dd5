/*
 * Paints square avatars, a diagonal gradient with white letters centred on it, and derives such
 * letters from a name. The constructor opens one font face that lasts as long as the painter.
 * paint computes the background without the lock, then takes it to draw the glyphs through the
 * shared face. initialsOf needs no painter, and its empty result makes paint return the gradient
 * alone.
 */
#include "imaging/Portrait.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace vantor::service {

struct PortraitPainter::Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string data;  // FreeType reads the face from this memory for its whole life
};

// The font bytes are copied first because the face keeps pointing into them. When the face cannot
// be opened, the library is released here, since the destructor does not run for an object whose
// constructor threw.
PortraitPainter::PortraitPainter(std::string_view fontData) : font_(std::make_unique<Font>())
{
    font_->data.assign(fontData);
    if (FT_Init_FreeType(&font_->library) != 0) throw std::runtime_error("FreeType could not start");
    if (FT_New_Memory_Face(font_->library, reinterpret_cast<const FT_Byte*>(font_->data.data()),
                           static_cast<FT_Long>(font_->data.size()), 0, &font_->face) != 0) {
        FT_Done_FreeType(font_->library);
        throw std::runtime_error("the portrait font cannot be read");
    }
}

// The face goes before the library that owns it, and both go before font_ frees the bytes.
PortraitPainter::~PortraitPainter()
{
    FT_Done_Face(font_->face);
    FT_Done_FreeType(font_->library);
}

namespace {

struct Rgb {
    double r, g, b;
};

// Hue picks one of six 60-degree sectors, and m lifts the result to the wanted lightness. For hue
// 120, s 1 and l 0.5, c is 1, hp 2 and x 0, so the third branch gives pure green, (0, 255, 0).
// Hues from 360 up wrap round.
Rgb fromHsl(double h, double s, double l)
{
    const double c = (1 - std::abs(2 * l - 1)) * s;
    const double hp = std::fmod(h, 360.0) / 60.0;
    const double x = c * (1 - std::abs(std::fmod(hp, 2.0) - 1));
    Rgb rgb{0, 0, 0};
    if (hp < 1)
        rgb = {c, x, 0};
    else if (hp < 2)
        rgb = {x, c, 0};
    else if (hp < 3)
        rgb = {0, c, x};
    else if (hp < 4)
        rgb = {0, x, c};
    else if (hp < 5)
        rgb = {x, 0, c};
    else
        rgb = {c, 0, x};
    const double m = l - c / 2;
    return {(rgb.r + m) * 255, (rgb.g + m) * 255, (rgb.b + m) * 255};
}

// The lead byte gives the length, and 0x7F >> length keeps its payload bits: C3 89 has length 2
// and becomes 3 << 6 | 9, or U+00C9. A sequence cut off at the end yields the bits there are.
std::vector<char32_t> codePoints(std::string_view utf8)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t cp = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

std::uint8_t toByte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

RgbImage PortraitPainter::paint(std::string_view initials, double hue, int size) const
{
    RgbImage image(size, size);
    // A diagonal gradient from a light to a deep shade of the person's hue.
    const Rgb top = fromHsl(hue, 0.55, 0.62);
    const Rgb bottom = fromHsl(hue + 18, 0.60, 0.38);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Runs from 0 at the top left to 1 at the bottom right, with y counting double; max
            // keeps size 1 from dividing by zero.
            const double t = (x + 2.0 * y) / (3.0 * std::max(1, size - 1));
            std::uint8_t* p = image.at(x, y);
            p[0] = toByte(top.r + (bottom.r - top.r) * t);
            p[1] = toByte(top.g + (bottom.g - top.g) * t);
            p[2] = toByte(top.b + (bottom.b - top.b) * t);
        }
    }
    if (initials.empty() || size < 4) return image;

    // The pixel size and the glyph slot belong to the shared face, so the lock must hold from
    // setting the size until the last glyph is copied.
    std::lock_guard lock(mutex_);
    FT_Face face = font_->face;
    const unsigned pixels =
        static_cast<unsigned>(std::max(1L, std::lround(size * (codePoints(initials).size() > 1 ? 0.40 : 0.50))));
    FT_Set_Pixel_Sizes(face, 0, pixels);

    // Lay the glyphs out on one baseline, measure their ink box, then centre it.
    struct Glyph {
        std::vector<std::uint8_t> coverage;
        int width, rows, left, top, penX;
    };
    std::vector<Glyph> glyphs;
    int pen = 0, minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);
    for (const char32_t c : codePoints(initials)) {
        if (FT_Get_Char_Index(face, c) == 0) continue;  // a letter the font does not have
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) continue;
        // The light face is thin; embolden a little so the letters carry at tile sizes.
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&face->glyph->outline, std::max<FT_Pos>(16, static_cast<FT_Pos>(pixels) * 2));
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        Glyph g{{},
                static_cast<int>(bm.width),
                static_cast<int>(bm.rows),
                face->glyph->bitmap_left,
                face->glyph->bitmap_top,
                pen};
        // The next load reuses the slot's bitmap, so the coverage is copied, row by row because
        // pitch may exceed width.
        for (unsigned r = 0; r < bm.rows; ++r) {
            const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
            g.coverage.insert(g.coverage.end(), row, row + bm.width);
        }
        minX = std::min(minX, pen + g.left);
        maxX = std::max(maxX, pen + g.left + g.width);
        // bitmap_top counts upwards from the baseline while image rows count downwards, hence the
        // minus.
        minY = std::min(minY, -g.top);
        maxY = std::max(maxY, -g.top + g.rows);
        pen += static_cast<int>(face->glyph->advance.x >> 6);
        glyphs.push_back(std::move(g));
    }
    if (glyphs.empty()) return image;
    // Ink from 2 to 62 in a 100 pixel image gives (100 - 60) / 2 - 2 = 18, which places it at 20
    // to 80.
    const int originX = (size - (maxX - minX)) / 2 - minX;
    const int originY = (size - (maxY - minY)) / 2 - minY;
    for (const Glyph& g : glyphs) {
        for (int r = 0; r < g.rows; ++r) {
            const int y = originY - g.top + r;
            if (y < 0 || y >= size) continue;
            for (int c = 0; c < g.width; ++c) {
                const int x = originX + g.penX + g.left + c;
                if (x < 0 || x >= size) continue;
                const double a = g.coverage[static_cast<std::size_t>(r) * g.width + c] / 255.0;
                std::uint8_t* p = image.at(x, y);
                for (int k = 0; k < 3; ++k) p[k] = toByte(p[k] + (255 - p[k]) * a);
            }
        }
    }
    return image;
}

std::string initialsOf(std::string_view displayName)
{
    // Word starts: a letter or digit (any non-ASCII character counts as a letter) after a space
    // or punctuation other than an apostrophe.
    std::vector<std::string> firsts;
    bool atWordStart = true;
    for (std::size_t i = 0; i < displayName.size();) {
        const unsigned char c = static_cast<unsigned char>(displayName[i]);
        std::size_t length = 1;
        if (c >= 0xF0)
            length = 4;
        else if (c >= 0xE0)
            length = 3;
        else if (c >= 0xC0)
            length = 2;
        length = std::min(length, displayName.size() - i);
        const bool word = c >= 0x80 || std::isalnum(c) != 0;
        if (word && atWordStart) {
            std::string letter(displayName.substr(i, length));
            if (length == 1) letter[0] = static_cast<char>(std::toupper(c));
            firsts.push_back(std::move(letter));
        }
        // An apostrophe does not open a new word, so "mary o'brien" gives "MO" and the b is passed
        // over.
        atWordStart = !word && c != '\'';
        i += length;
    }
    if (firsts.empty()) return {};
    // Middle words are left out: "Ada King Lovelace" gives "AL".
    return firsts.size() > 1 ? firsts.front() + firsts.back() : firsts.front();
}

}  // namespace vantor::service
