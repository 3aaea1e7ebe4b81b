#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Draws Twinlode's artwork with the standard library only.

  draw_art.py --cpp ArtData.cpp --icons DIR

writes the pictures the program embeds (ArtData.cpp, declared in ArtData.h)
and the desktop icons for the hicolor theme: DIR/<size>/twinlode.png and the
scalable DIR/scalable/twinlode.svg. Shapes are given on a design grid and
rendered with 4x4 supersampling, or written as SVG elements, so every size
comes from the same drawing.
"""
import argparse
import math
import os
import struct
import zlib

SUPERSAMPLE = 4


class Canvas:
    """RGBA picture; colours are 0..255 floats until exported."""

    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.px = [list(background) for _ in range(width * height)]

    def fill(self, inside, bbox, colour, scale):
        """Alpha-blends `colour` (RGB or RGBA) where inside(x, y) holds.

        inside and bbox use design units; scale converts them to pixels.
        """
        r, g, b = colour[:3]
        a = colour[3] / 255.0 if len(colour) > 3 else 1.0
        x0 = max(0, int(math.floor(bbox[0] * scale)))
        y0 = max(0, int(math.floor(bbox[1] * scale)))
        x1 = min(self.width, int(math.ceil(bbox[2] * scale)) + 1)
        y1 = min(self.height, int(math.ceil(bbox[3] * scale)) + 1)
        step = 1.0 / SUPERSAMPLE
        offsets = [(i + 0.5) * step for i in range(SUPERSAMPLE)]
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for oy in offsets:
                    dy = (py + oy) / scale
                    for ox in offsets:
                        if inside((px + ox) / scale, dy):
                            hits += 1
                if hits:
                    self._blend(px, py, r, g, b, a * hits / SUPERSAMPLE ** 2)

    def _blend(self, x, y, r, g, b, a):
        dst = self.px[y * self.width + x]
        da = dst[3] / 255.0
        out_a = a + da * (1 - a)
        for i, c in enumerate((r, g, b)):
            dst[i] = (c * a + dst[i] * da * (1 - a)) / out_a
        dst[3] = out_a * 255.0

    def rgba_bytes(self):
        return bytes(max(0, min(255, int(round(c)))) for p in self.px for c in p)


# Shapes, in design units: each tells whether a point lies inside it (for the
# pixels) and describes itself as an SVG element (for the scalable icon).

def svg_fill(colour):
    fill = 'fill="#%02x%02x%02x"' % tuple(int(c) for c in colour[:3])
    if len(colour) > 3:
        fill += ' fill-opacity="%.3g"' % (colour[3] / 255.0)
    return fill


class RoundedRect:
    def __init__(self, x0, y0, x1, y1, radius):
        self.x0, self.y0, self.x1, self.y1, self.radius = x0, y0, x1, y1, radius
        self.bbox = (x0, y0, x1, y1)

    def inside(self, x, y):
        if not (self.x0 <= x <= self.x1 and self.y0 <= y <= self.y1):
            return False
        cx = min(max(x, self.x0 + self.radius), self.x1 - self.radius)
        cy = min(max(y, self.y0 + self.radius), self.y1 - self.radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= self.radius ** 2

    def svg(self, colour):
        return '<rect x="%g" y="%g" width="%g" height="%g" rx="%g" %s/>' % (
            self.x0, self.y0, self.x1 - self.x0, self.y1 - self.y0, self.radius, svg_fill(colour))


class Polygon:
    """Convex polygon, points in either winding order."""

    def __init__(self, points):
        self.points = points
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        self.bbox = (min(xs), min(ys), max(xs), max(ys))

    def inside(self, x, y):
        signs = set()
        for (ax, ay), (bx, by) in zip(self.points, self.points[1:] + self.points[:1]):
            s = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
            if s:
                signs.add(s > 0)
        return len(signs) <= 1

    def svg(self, colour):
        points = " ".join("%g,%g" % p for p in self.points)
        return '<polygon points="%s" %s/>' % (points, svg_fill(colour))


def bar(ax, ay, bx, by, width):
    """A straight stroke from a to b as a convex polygon."""
    length = math.hypot(bx - ax, by - ay)
    nx, ny = -(by - ay) / length * width / 2, (bx - ax) / length * width / 2
    return Polygon([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)])


def draw(canvas, scale, shapes):
    for shape, colour in shapes:
        canvas.fill(shape.inside, shape.bbox, colour, scale)


# The program icon: a clipboard with a written sheet and a pen, on a 32-unit grid.
# Below 24 pixels the sheet has fewer, thicker lines, so that they stay lines.
ICON_GRID = 32


def program_icon_shapes(small):
    shapes = [
        (RoundedRect(4, 2.5, 26, 31, 2.5), (92, 55, 24)),
        (RoundedRect(5.2, 3.7, 24.8, 29.8, 1.6), (168, 110, 52)),
        (RoundedRect(7.5, 6.5, 22.5, 28, 0.6), (120, 120, 130)),
        (RoundedRect(8, 7, 22, 27.5, 0.4), (252, 252, 248)),
        (RoundedRect(10.5, 0.8, 19.5, 7, 1.6), (96, 100, 112)),
        (RoundedRect(11.3, 1.6, 18.7, 6.2, 1.1), (192, 196, 206)),
        (RoundedRect(13.4, 2.4, 16.6, 3.8, 0.7), (96, 100, 112)),
    ]
    ink = (58, 72, 120)
    if small:
        rows = [(11, 20.5), (15, 19), (19, 20.5), (23, 15)]
        shapes += [(RoundedRect(10, y - 1, x1, y + 1, 0.4), ink) for y, x1 in rows]
    else:
        rows = [(10.5, 20), (13.5, 18.5), (16.5, 20), (19.5, 17), (22.5, 14), (25.2, 12)]
        shapes += [(RoundedRect(10, y - 0.6, x1, y + 0.6, 0.3), ink) for y, x1 in rows]
    # The pen lies across the sheet, its nib on the last line.
    tip = (16.5, 25.5)
    nib_end = (19.2, 22.2)
    cap_end = (30.2, 8.6)
    shapes += [
        (bar(nib_end[0], nib_end[1], cap_end[0], cap_end[1], 4.4), (18, 44, 100)),
        (bar(nib_end[0], nib_end[1], cap_end[0], cap_end[1], 3.0), (40, 104, 206)),
        (bar(25.5, 14.4, cap_end[0], cap_end[1], 3.0), (24, 64, 150)),
        (Polygon([(17.7, 20.9), (20.7, 23.4), tip]), (226, 186, 84)),
        (Polygon([(17.6, 24.1), (18.3, 24.7), tip]), (30, 30, 30)),
    ]
    return shapes


def program_icon(size):
    canvas = Canvas(size, size)
    draw(canvas, size / ICON_GRID, program_icon_shapes(size < 24))
    return canvas


# The maker's logo: two overlapping sheets with a "T" monogram, on a 60x62 grid.

def maker_logo():
    canvas = Canvas(60, 62)
    navy = (20, 40, 100)
    draw(canvas, 1.0, [
        (RoundedRect(4, 3, 40, 47, 3.5), (0, 120, 150)),
        (RoundedRect(5.5, 4.5, 38.5, 45.5, 2.5), (0, 168, 190)),
        (RoundedRect(19, 14, 56, 59, 3.5), (18, 36, 82)),
        (RoundedRect(20.5, 15.5, 54.5, 57.5, 2.5), (236, 242, 252, 235)),
        (Polygon([(44, 15.5), (54.5, 15.5), (54.5, 26)]), (18, 36, 82)),
        (Polygon([(44, 15.5), (44, 26), (54.5, 26)]), (176, 190, 216)),
        (RoundedRect(25, 24, 47, 30, 1.2), navy),
        (RoundedRect(33, 24, 39, 51, 1.2), navy),
    ])
    return canvas


# The About box background: a vertical gradient with ordered dithering. The
# first and last rows come out exactly at the two end colours.

ABOUT_TOP = (51, 72, 135)
ABOUT_BOTTOM = (0, 15, 56)
BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def about_back(width=33, height=211):
    canvas = Canvas(width, height)
    for y in range(height):
        t = y / (height - 1)
        for x in range(width):
            threshold = (BAYER4[y % 4][x % 4] + 0.5) / 16
            pixel = canvas.px[y * width + x]
            for i in range(3):
                value = ABOUT_TOP[i] + (ABOUT_BOTTOM[i] - ABOUT_TOP[i]) * t
                pixel[i] = math.floor(value + threshold)
            pixel[3] = 255
    return canvas


def write_png(path, canvas):
    raw = canvas.rgba_bytes()
    stride = canvas.width * 4
    rows = b"".join(b"\0" + raw[y * stride:(y + 1) * stride] for y in range(canvas.height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def write_svg(path, shapes, grid):
    elements = "".join("  %s\n" % shape.svg(colour) for shape, colour in shapes)
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s</svg>\n'
                % (grid, grid, grid, grid, elements))


def write_cpp(path, pictures):
    lines = ["// Generated by app/ui/art/draw_art.py; edit the script, not this file.",
             '#include "app/ui/art/ArtData.h"', "", "namespace", "{"]
    for name, canvas, _ in pictures:
        data = canvas.rgba_bytes()
        lines.append("const unsigned char k_%s[] = {" % name)
        for i in range(0, len(data), 24):
            lines.append("    " + ",".join(str(v) for v in data[i:i + 24]) + ",")
        lines.append("};")
    lines += ["} // namespace", "", "namespace ArtData", "{", "const Picture kPictures[] = {"]
    for name, canvas, alpha in pictures:
        lines.append('    {"%s", %d, %d, %s, k_%s},' % (
            name, canvas.width, canvas.height, "true" if alpha else "false", name))
    lines += ["};", "const std::size_t kPictureCount = sizeof(kPictures) / sizeof(kPictures[0]);",
              "} // namespace ArtData", ""]
    with open(path, "w") as f:
        f.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cpp", required=True)
    parser.add_argument("--icons", required=True)
    parser.add_argument("--sizes", required=True, help="pixel sizes of the PNG icons, e.g. 16,32")
    args = parser.parse_args()

    icons = {}
    for size in [int(s) for s in args.sizes.split(",")]:
        icons[size] = program_icon(size)
        folder = os.path.join(args.icons, str(size))
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "twinlode.png"), icons[size])
    folder = os.path.join(args.icons, "scalable")
    os.makedirs(folder, exist_ok=True)
    write_svg(os.path.join(folder, "twinlode.svg"), program_icon_shapes(small=False), ICON_GRID)

    write_cpp(args.cpp, [
        ("programicon", icons.get(16) or program_icon(16), True),
        ("programiconbmp", icons.get(32) or program_icon(32), True),
        ("aboutback", about_back(), False),
        ("makerlogo", maker_logo(), True),
    ])


if __name__ == "__main__":
    main()
