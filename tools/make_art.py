#!/usr/bin/python3
"""Draws the header and footer art of the collage styles, the splash images and the app's icon.

    tools/make_art.py            # (Debian's python3 with python3-pil) writes assets/art/*.png,
                                 # assets/splash/*.png and assets/icons/hicolor/ (SVG, 48 to 256 px)

The art is drawn for each of the collage's scales: "name.png" at 1x (411 pixels
wide), "name@2x.png" and "name@3x.png" at two and three times every length and
type size, drawn afresh rather than enlarged, so a 2x or 3x collage has art as
sharp as its photos. Every picture is drawn at three times its size and scaled
down, so edges and type are smooth, and saved opaque (RGB): the compositor copies art without
blending, so a transparent pixel would show whatever colour it hides.
Output is deterministic: textures come from seeded random numbers.

Faces: Quicksand (the app's own font, assets/fonts) for the banner, the strip
and the splash; Cabin Sketch for the hand-drawn style; Roboto Slab for the
wanted poster. Debian packages: fonts-quicksand, fonts-cabinsketch,
fonts-roboto-slab (scripts/install-deps.sh installs them).
"""

import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ART = os.path.join(ROOT, "assets", "art")
SPLASH = os.path.join(ROOT, "assets", "splash")
ICONS = os.path.join(ROOT, "assets", "icons", "hicolor")
S = 3  # supersampling factor
ART_SCALES = (1, 2, 3)  # the collage's scales: each picture is drawn for each, "name@2x.png" beside "name.png"
K = 1  # the scale being drawn: picture units are K pixels of the picture
U = S * K  # pixels of the supersampled drawing per picture unit
WIDTH = 411
LIST_SIZES = (10, 25, 50, 100)

FONT_FILES = {
    "light": os.path.join(ROOT, "assets", "fonts", "Quicksand-Light.ttf"),
    "regular": "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf",
    "medium": "/usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf",
    "bold": "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
    "sketch": "/usr/share/fonts/truetype/cabinsketch/CabinSketch-Bold.ttf",
    "sketch-regular": "/usr/share/fonts/truetype/cabinsketch/CabinSketch-Regular.ttf",
    "slab": "/usr/share/fonts/opentype/roboto/slab/RobotoSlab-Bold.otf",
    "slab-regular": "/usr/share/fonts/opentype/roboto/slab/RobotoSlab-Regular.otf",
}

ACCENT = (0, 149, 255)  # the app's press and selection colour, #0095FF
NAVY = (12, 30, 58)
INK = (24, 24, 28)


def font(face, size):
    return ImageFont.truetype(FONT_FILES[face], int(round(size * U)))


def draw_at(scale):
    """Draws what follows for a collage at `scale`: every length and type size times it."""
    global K, U
    K, U = scale, S * scale


def dot(draw, x, y, fill):
    """One grain of a texture at (x, y) picture units: a pixel of the supersampled drawing at
    scale 1, K x K of them at scale K, so a texture looks the same at every scale."""
    if K == 1:
        draw.point((x * S, y * S), fill=fill)
    else:
        draw.rectangle((x * U, y * U, x * U + K - 1, y * U + K - 1), fill=fill)


def canvas(width, height, colour):
    return Image.new("RGB", (width * U, height * U), colour)


def save(image, folder, name):
    os.makedirs(folder, exist_ok=True)
    w, h = image.size[0] // S, image.size[1] // S
    image.resize((w, h), Image.LANCZOS).convert("RGB").save(os.path.join(folder, name + ".png"), optimize=True)


def text(draw, xy, words, face, size, fill, anchor="mm", spacing=0.0, max_width=None):
    """Draws text at (x, y) in picture pixels; shrinks it to max_width if given."""
    while True:
        f = font(face, size)
        width = draw.textlength(words, font=f) + spacing * U * max(0, len(words) - 1)
        if max_width is None or width <= max_width * U or size < 6:
            break
        size *= 0.95
    x, y = xy[0] * U, xy[1] * U
    if spacing == 0:
        draw.text((x, y), words, font=f, fill=fill, anchor=anchor)
        return width / U
    # letter-spaced: place each glyph
    if anchor[0] == "m":
        x -= width / 2
    elif anchor[0] == "r":
        x -= width
    for ch in words:
        draw.text((x, y), ch, font=f, fill=fill, anchor="l" + anchor[1])
        x += draw.textlength(ch, font=f) + spacing * U
    return width / U


def vertical_gradient(image, top, bottom, box=None):
    draw = ImageDraw.Draw(image)
    x0, y0, x1, y1 = box or (0, 0, image.size[0], image.size[1])
    for y in range(y0, y1):
        t = (y - y0) / max(1, y1 - y0 - 1)
        colour = tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom))
        draw.line([(x0, y), (x1 - 1, y)], fill=colour)


def poly(points):
    return [(x * U, y * U) for x, y in points]


# --- styles 1 and 2: the classic banner --------------------------------------


def ribbon(draw, cx, cy, half_width, half_height, fill, shade):
    """A banner ribbon with folded, notched tails behind both ends."""
    tail = 34
    drop = 10
    for side in (-1, 1):
        outer = cx + side * (half_width + tail)
        inner = cx + side * (half_width - 6)
        draw.polygon(poly([(inner, cy - half_height + drop), (outer, cy - half_height + drop),
                           (outer - side * 14, cy + drop), (outer, cy + half_height + drop),
                           (inner, cy + half_height + drop)]), fill=shade)
        # the fold that joins the tail to the front
        edge = cx + side * half_width
        draw.polygon(poly([(edge, cy + half_height), (edge - side * 12, cy + half_height + drop),
                           (edge - side * 12, cy + half_height)]), fill=(0, 60, 110))
    draw.rectangle(poly([(cx - half_width, cy - half_height), (cx + half_width, cy + half_height)]), fill=fill)


def banner_header(list_size):
    image = canvas(WIDTH, 130, NAVY)
    vertical_gradient(image, (16, 40, 76), (8, 20, 40))
    draw = ImageDraw.Draw(image)
    # a faint row of tiles behind the type: the collage it heads
    rng = random.Random(list_size)
    for i in range(14):
        x = -10 + i * 31
        shade = 22 + rng.randint(0, 10)
        draw.rounded_rectangle(poly([(x, 8), (x + 26, 34)]), radius=4 * U, fill=(shade, shade + 14, shade + 36))
    text(draw, (WIDTH / 2, 22), "MY GOOGLE+ PEOPLE", "medium", 13, (170, 200, 235), spacing=3)
    ribbon(draw, WIDTH / 2, 72, 118, 27, ACCENT, (0, 104, 180))
    text(draw, (WIDTH / 2, 71), f"TOP {list_size}", "bold", 38, (255, 255, 255), spacing=2, max_width=220)
    text(draw, (WIDTH / 2, 117), "Vantor+", "light", 15, (205, 222, 245))
    return image


def banner_footer():
    image = canvas(WIDTH, 60, NAVY)
    vertical_gradient(image, (8, 20, 40), (16, 40, 76))
    draw = ImageDraw.Draw(image)
    draw.rectangle(poly([(0, 0), (WIDTH, 3)]), fill=ACCENT)
    text(draw, (WIDTH / 2, 26), "Vantor+", "light", 22, (255, 255, 255))
    text(draw, (WIDTH / 2, 47), "the people who matter, in one picture", "regular", 10.5, (150, 180, 220))
    return image


# --- styles 5 and 6: the thin strip ------------------------------------------


def thin_header(list_size):
    image = canvas(WIDTH, 25, ACCENT)
    draw = ImageDraw.Draw(image)
    draw.rectangle(poly([(0, 22), (WIDTH, 25)]), fill=(0, 110, 190))
    text(draw, (10, 12), f"TOP {list_size}", "bold", 14, (255, 255, 255), anchor="lm", spacing=1)
    text(draw, (WIDTH - 10, 12), "Vantor+", "medium", 13, (255, 255, 255), anchor="rm")
    text(draw, (WIDTH / 2, 12), "my Google+ people", "regular", 11, (215, 236, 255))
    return image


def thin_footer():
    image = canvas(WIDTH, 25, ACCENT)
    draw = ImageDraw.Draw(image)
    draw.rectangle(poly([(0, 0), (WIDTH, 3)]), fill=(0, 110, 190))
    text(draw, (WIDTH / 2, 14), "made with Vantor+", "medium", 11.5, (255, 255, 255), spacing=0.5)
    return image


# --- style 7: the hand-drawn sketch ------------------------------------------


def pencil_line(draw, points, rng, width=1.6, passes=2, wobble=1.2, colour=INK):
    """A line drawn twice by an unsteady hand."""
    for _ in range(passes):
        path = []
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            steps = max(2, int(math.hypot(x1 - x0, y1 - y0) / 6))
            for i in range(steps):
                t = i / steps
                path.append((x0 + (x1 - x0) * t + rng.uniform(-wobble, wobble),
                             y0 + (y1 - y0) * t + rng.uniform(-wobble, wobble)))
        path.append((points[-1][0] + rng.uniform(-wobble, wobble), points[-1][1] + rng.uniform(-wobble, wobble)))
        draw.line(poly(path), fill=colour, width=int(width * S) * K, joint="curve")  # as thick as at scale 1


def paper(width, height, seed):
    image = canvas(width, height, (250, 249, 246))
    draw = ImageDraw.Draw(image)
    rng = random.Random(seed)
    for _ in range(width * height // 6):  # grain
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        g = rng.randint(222, 240)
        dot(draw, x, y, (g, g, g - 2))
    return image


def star(draw, cx, cy, r, rng):
    points = []
    for i in range(11):
        a = -math.pi / 2 + i * math.pi * 2 / 5 * 2
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    pencil_line(draw, points, rng, width=1.2, passes=1, wobble=0.6)


def drawn_header(list_size):
    image = paper(WIDTH, 60, 700 + list_size)
    draw = ImageDraw.Draw(image)
    rng = random.Random(list_size * 7)
    # a sketched frame, corners overshooting like a quick drawing
    pencil_line(draw, [(6, 8), (WIDTH - 4, 6)], rng)
    pencil_line(draw, [(WIDTH - 7, 3), (WIDTH - 6, 57)], rng)
    pencil_line(draw, [(WIDTH - 3, 54), (5, 55)], rng)
    pencil_line(draw, [(8, 58), (7, 4)], rng)
    words = f"My Top {list_size}"
    text(draw, (WIDTH / 2, 27), words, "sketch", 30, INK)
    width = draw.textlength(words, font=font("sketch", 30)) / U
    pencil_line(draw, [(WIDTH / 2 - width / 2 - 4, 46), (WIDTH / 2 + width / 2 + 6, 44)], rng, width=1.4, wobble=0.8)
    for cx in (40, WIDTH - 40):
        star(draw, cx, 30, 11, rng)
    return image


def drawn_footer():
    image = paper(WIDTH, 60, 799)
    draw = ImageDraw.Draw(image)
    rng = random.Random(79)
    pencil_line(draw, [(8, 4), (WIDTH - 6, 6)], rng)
    pencil_line(draw, [(WIDTH - 5, 2), (WIDTH - 7, 55)], rng)
    pencil_line(draw, [(WIDTH - 3, 53), (6, 55)], rng)
    pencil_line(draw, [(7, 58), (8, 3)], rng)
    text(draw, (WIDTH / 2, 27), "sketched by Vantor+", "sketch-regular", 19, INK)
    # a little pencil in the corner
    x, y = 335, 38
    pencil_line(draw, [(x, y), (x + 38, y - 14)], rng, width=1.1, passes=1, wobble=0.3)
    pencil_line(draw, [(x + 3, y + 6), (x + 41, y - 8)], rng, width=1.1, passes=1, wobble=0.3)
    pencil_line(draw, [(x, y), (x - 6, y + 8), (x + 3, y + 6)], rng, width=1.1, passes=1, wobble=0.3)
    pencil_line(draw, [(x + 38, y - 14), (x + 41, y - 8)], rng, width=1.1, passes=1, wobble=0.3)
    star(draw, 40, 30, 9, rng)
    return image


# --- style 9: the wanted poster ----------------------------------------------


def parchment(width, height, seed):
    """Aged paper, drawn a little darker than it should look: the poster style
    raises its contrast by half before toning it, which brightens the paper."""
    image = canvas(width, height, (198, 174, 128))
    draw = ImageDraw.Draw(image)
    rng = random.Random(seed)
    for _ in range(6):  # soft blotches
        x, y, r = rng.uniform(0, width), rng.uniform(0, height), rng.uniform(18, 45)
        d = rng.randint(-16, -6)
        draw.ellipse(poly([(x - r, y - r * 0.6), (x + r, y + r * 0.6)]), fill=(198 + d, 174 + d, 128 + d))
    image = image.filter(ImageFilter.GaussianBlur(8 * U))
    draw = ImageDraw.Draw(image)
    for _ in range(width * height // 3):  # grain
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        d = rng.randint(-20, 8)
        dot(draw, x, y, (190 + d, 166 + d, 120 + d))
    image = image.filter(ImageFilter.GaussianBlur(0.5 * U))
    # darker, worn edges
    shade = Image.new("L", image.size, 0)
    sd = ImageDraw.Draw(shade)
    for i in range(16):
        sd.rectangle([i * U, i * U, image.size[0] - 1 - i * U, image.size[1] - 1 - i * U], outline=200 - i * 12,
                     width=K)
    dark = Image.new("RGB", image.size, (96, 70, 40))
    return Image.composite(dark, image, shade.filter(ImageFilter.GaussianBlur(4 * U)))


def wanted_header():
    image = parchment(WIDTH, 150, 9)
    draw = ImageDraw.Draw(image)
    brown = (58, 34, 18)
    for y in (10, 14):
        draw.line(poly([(16, y), (WIDTH - 16, y)]), fill=brown, width=U if y == 14 else 2 * U)
    text(draw, (WIDTH / 2, 66), "WANTED", "slab", 84, brown, spacing=2, max_width=370)
    draw.line(poly([(30, 114), (WIDTH - 30, 114)]), fill=brown, width=2 * U)
    text(draw, (WIDTH / 2, 131), "FOR BEING AWESOME ON GOOGLE+", "slab-regular", 15, brown, spacing=1.5)
    for x in (8, WIDTH - 8):  # nail heads in the corners
        draw.ellipse(poly([(x - 3, 3), (x + 3, 9)]), fill=(60, 50, 40))
    return image


def wanted_footer(list_size):
    image = parchment(WIDTH, 150, 90 + list_size)
    draw = ImageDraw.Draw(image)
    brown = (58, 34, 18)
    text(draw, (WIDTH / 2, 30), f"THE TOP {list_size} MOST WANTED", "slab", 24, brown, spacing=1, max_width=380)
    draw.line(poly([(40, 52), (WIDTH - 40, 52)]), fill=brown, width=U)
    text(draw, (WIDTH / 2, 84), "REWARD", "slab", 40, brown, spacing=4)
    text(draw, (WIDTH / 2, 118), f"${list_size * 1000:,}".replace(",", " "), "slab-regular", 22, brown, spacing=2)
    for y in (136, 140):
        draw.line(poly([(16, y), (WIDTH - 16, y)]), fill=brown, width=U if y == 136 else 2 * U)
    text(draw, (WIDTH - 20, 126), "Vantor+", "slab-regular", 10, brown, anchor="rm")
    return image


# --- style 10: the keep calm poster ------------------------------------------

CALM_RED = (200, 16, 36)


def crown(draw, cx, top, scale, colour):
    """A crown in the manner of the poster: band, five arches, orb and cross."""
    def p(x, y):
        return (cx + x * scale, top + y * scale)
    # band and base
    draw.rounded_rectangle(poly([p(-30, 40), p(30, 48)]), radius=int(1.5 * U * scale), fill=colour)
    draw.rectangle(poly([p(-27, 34), p(27, 40)]), fill=colour)
    # arches rising to five points
    outline = [p(-27, 34), p(-31, 14), p(-20, 26), p(-14, 8), p(-6, 24), p(0, 4), p(6, 24), p(14, 8),
               p(20, 26), p(31, 14), p(27, 34)]
    draw.polygon(poly(outline), fill=colour)
    for x, y in ((-31, 14), (-14, 8), (14, 8), (31, 14)):
        r = 2.6 * scale
        cxp, cyp = p(x, y)
        draw.ellipse(poly([(cxp - r, cyp - r), (cxp + r, cyp + r)]), fill=colour)
    # orb and cross on the top
    ox, oy = p(0, 0)
    r = 3.2 * scale
    draw.ellipse(poly([(ox - r, oy - r), (ox + r, oy + r)]), fill=colour)
    draw.rectangle(poly([p(-1.2, -12), p(1.2, -2)]), fill=colour)
    draw.rectangle(poly([p(-4.5, -9), p(4.5, -6.6)]), fill=colour)
    # jewels cut out of the band
    for x in (-18, 0, 18):
        jx, jy = p(x, 44)
        r = 1.8 * scale
        draw.ellipse(poly([(jx - r, jy - r), (jx + r, jy + r)]), fill=CALM_RED)


def keepcalm_header():
    image = canvas(WIDTH, 266, CALM_RED)
    draw = ImageDraw.Draw(image)
    white = (255, 255, 255)
    crown(draw, WIDTH / 2, 30, 1.5, white)
    text(draw, (WIDTH / 2, 152), "KEEP", "bold", 66, white, spacing=4)
    text(draw, (WIDTH / 2, 222), "CALM", "bold", 66, white, spacing=4)
    return image


def keepcalm_footer():
    image = canvas(WIDTH, 222, CALM_RED)
    draw = ImageDraw.Draw(image)
    white = (255, 255, 255)
    text(draw, (WIDTH / 2, 38), "AND", "bold", 30, white, spacing=3)
    text(draw, (WIDTH / 2, 100), "CIRCLE", "bold", 60, white, spacing=4)
    text(draw, (WIDTH / 2, 166), "ON", "bold", 60, white, spacing=4)
    text(draw, (WIDTH / 2, 208), "Vantor+", "light", 13, (255, 205, 210))
    return image


# --- splash ------------------------------------------------------------------

SPLASH_SIZES = ((640, 960), (768, 1024), (960, 640), (810, 480), (1024, 768), (480, 810))
ICON_SIZES = (48, 64, 128, 256)
ICON_NAME = "org.vantorplus.Vantor"
MARK_RADIUS = 4  # the tiles' corner radius, in mark units


def mark_tiles():
    """The app's mark: a collage grid of rounded tiles, large to small, in blues. Each tile is
    (x, y, side, colour) in mark units around the mark's origin; the splash and the icon draw it."""
    tiles = [(-60, -60, 58), (2, -60, 27), (31, -60, 27), (2, -31, 27), (31, -31, 27)]
    for row in range(2):
        for col in range(5):
            tiles.append((-60 + col * 24.4, 2 + row * 24.4, 21))
    coloured = []
    for i, (x, y, side) in enumerate(tiles):
        t = i / (len(tiles) - 1)
        coloured.append((x, y, side, (int(0 + 60 * t), int(149 + 60 * t), 255)))
    return coloured


def mark_bounds():
    tiles = mark_tiles()
    return (min(x for x, _, _, _ in tiles), min(y for _, y, _, _ in tiles),
            max(x + side for x, _, side, _ in tiles), max(y + side for _, y, side, _ in tiles))


def draw_mark(draw, cx, cy, unit):
    """Draws the mark on a supersampled picture, its origin at (cx, cy) picture pixels."""
    for x, y, side, colour in mark_tiles():
        x0, y0 = cx + x * unit, cy + y * unit
        draw.rounded_rectangle(poly([(x0, y0), (x0 + side * unit, y0 + side * unit)]),
                               radius=max(1, int(MARK_RADIUS * unit * S)), fill=colour)


# The icon: the mark centred on the app's black background, a square with rounded corners, in
# ICON_BOX mark units a side.
ICON_BOX = 160
ICON_CORNER = 28


def icon_origin():
    left, top, right, bottom = mark_bounds()
    return ICON_BOX / 2 - (left + right) / 2, ICON_BOX / 2 - (top + bottom) / 2


def icon_png(size):
    image = Image.new("RGBA", (size * S, size * S), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    unit = size / ICON_BOX
    draw.rounded_rectangle((0, 0, size * S - 1, size * S - 1), radius=int(ICON_CORNER * unit * S), fill=(0, 0, 0, 255))
    ox, oy = icon_origin()
    draw_mark(draw, ox * unit, oy * unit, unit)
    return image.resize((size, size), Image.LANCZOS)


def icon_svg():
    ox, oy = icon_origin()
    lines = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{ICON_BOX}" height="{ICON_BOX}" '
             f'viewBox="0 0 {ICON_BOX} {ICON_BOX}">',
             f'  <rect width="{ICON_BOX}" height="{ICON_BOX}" rx="{ICON_CORNER}" fill="#000000"/>']
    for x, y, side, (r, g, b) in mark_tiles():
        lines.append(f'  <rect x="{ox + x:.2f}" y="{oy + y:.2f}" width="{side:g}" height="{side:g}" '
                     f'rx="{MARK_RADIUS}" fill="#{r:02x}{g:02x}{b:02x}"/>')
    lines.append("</svg>")
    return "\n".join(lines) + "\n"


def write_icons(folder):
    """The hicolor icons: hicolor/scalable/apps/NAME.svg and hicolor/NxN/apps/NAME.png."""
    scalable = os.path.join(folder, "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    with open(os.path.join(scalable, ICON_NAME + ".svg"), "w", encoding="utf-8") as out:
        out.write(icon_svg())
    for size in ICON_SIZES:
        sized = os.path.join(folder, f"{size}x{size}", "apps")
        os.makedirs(sized, exist_ok=True)
        icon_png(size).save(os.path.join(sized, ICON_NAME + ".png"), optimize=True)


def splash(width, height):
    image = Image.new("RGB", (width * S, height * S), (0, 0, 0))
    draw = ImageDraw.Draw(image)
    unit = min(width, height) / 480
    cx, cy = width / 2, height / 2 - 40 * unit
    draw_mark(draw, cx, cy, unit)
    text(draw, (width / 2, cy + 110 * unit), "Vantor+", "light", 64 * unit, (255, 255, 255))
    text(draw, (width / 2, cy + 160 * unit), "your top people, in one picture", "regular", 17 * unit, (140, 170, 205))
    return image


def art_name(name, scale):
    """The file name of a picture drawn for `scale`: "header10.png", "header10@2x.png", ..."""
    return name if scale == 1 else f"{name}@{scale}x"


def draw_art():
    """The 22 pictures of the styles, by name, drawn at the current scale."""
    pictures = {}
    for n in LIST_SIZES:
        pictures[f"header{n}"] = banner_header(n)
        pictures[f"thin{n}"] = thin_header(n)
        pictures[f"drawn{n}"] = drawn_header(n)
        pictures[f"wantedfoot{n}"] = wanted_footer(n)
    pictures["footer1"] = banner_footer()
    pictures["thinfoot"] = thin_footer()
    pictures["drawnfoot"] = drawn_footer()
    pictures["wanted"] = wanted_header()
    pictures["keepcalm"] = keepcalm_header()
    pictures["keepcalmfoot"] = keepcalm_footer()
    return pictures


def main():
    count = 0
    for scale in ART_SCALES:
        draw_at(scale)
        for name, image in sorted(draw_art().items()):
            save(image, ART, art_name(name, scale))
            count += 1
    draw_at(1)  # the splash and the icon have sizes of their own
    for w, h in SPLASH_SIZES:
        save(splash(w, h), SPLASH, f"splash-{w}x{h}")
    write_icons(ICONS)
    print(f"wrote {count} pictures ({len(ART_SCALES)} scales) to {ART}, {len(SPLASH_SIZES)} splash images to "
          f"{SPLASH} and the icon at {len(ICON_SIZES)} sizes and as SVG to {ICONS}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
