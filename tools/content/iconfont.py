# Draws the editor's icon font and writes it as TrueType. Run by make_content.sh through
# "fontforge -lang=py -script iconfont.py <output.ttf>".
import math
import sys

import fontforge

EM = 1024
ASCENT = 896

# Private-use code points, in the order of the style sheet's icon classes.
ICONS = ["app", "window", "settings", "shield", "globe", "code", "package", "close", "moon", "sun", "undo"]


def rect(pen, x0, y0, x1, y1, clockwise=True):
    points = [(x0, y0), (x0, y1), (x1, y1), (x1, y0)] if clockwise else [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def circle(pen, cx, cy, r, clockwise=True, steps=24):
    angles = [2 * math.pi * i / steps for i in range(steps)]
    if clockwise:
        angles = [-a for a in angles]
    pen.moveTo((round(cx + r * math.cos(angles[0])), round(cy + r * math.sin(angles[0]))))
    for a in angles[1:]:
        pen.lineTo((round(cx + r * math.cos(a)), round(cy + r * math.sin(a))))
    pen.closePath()


def polygon(pen, points):
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()


def draw(name, pen):
    if name == "app":
        rect(pen, 128, 0, 896, 768)
        rect(pen, 224, 96, 800, 672, clockwise=False)
        rect(pen, 320, 192, 704, 576)
    elif name == "window":
        rect(pen, 64, 32, 960, 800)
        rect(pen, 144, 112, 880, 600, clockwise=False)
    elif name == "settings":
        circle(pen, 512, 400, 400)
        circle(pen, 512, 400, 150, clockwise=False)
    elif name == "shield":
        polygon(pen, [(512, -32), (160, 160), (160, 600), (512, 832), (864, 600), (864, 160)])
    elif name == "globe":
        circle(pen, 512, 400, 420)
        circle(pen, 512, 400, 340, clockwise=False)
        rect(pen, 472, -20, 552, 820)
        rect(pen, 92, 360, 932, 440)
    elif name == "code":
        polygon(pen, [(64, 400), (384, 720), (448, 656), (192, 400), (448, 144), (384, 80)])
        polygon(pen, [(960, 400), (640, 80), (576, 144), (832, 400), (576, 656), (640, 720)])
    elif name == "package":
        polygon(pen, [(512, -32), (96, 176), (96, 624), (512, 832), (928, 624), (928, 176)])
        polygon(pen, [(512, 80), (832, 240), (832, 560), (512, 720), (192, 560), (192, 240)][::-1])
    elif name == "close":
        polygon(pen, [(176, 80), (80, 176), (416, 400), (80, 624), (176, 720), (512, 496),
                      (848, 720), (944, 624), (608, 400), (944, 176), (848, 80), (512, 304)])
    elif name == "moon":
        circle(pen, 512, 400, 400)
        circle(pen, 672, 520, 330, clockwise=False)
    elif name == "sun":
        circle(pen, 512, 400, 220)
        for i in range(8):
            a = math.pi * i / 4
            cx, cy = 512 + 360 * math.cos(a), 400 + 360 * math.sin(a)
            circle(pen, round(cx), round(cy), 60, steps=12)
    elif name == "undo":
        polygon(pen, [(96, 480), (416, 800), (416, 600), (800, 600), (928, 472), (928, 0),
                      (800, 0), (800, 440), (744, 496), (416, 496), (416, 160)])


def main():
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.em = EM
    font.ascent = ASCENT
    font.descent = EM - ASCENT
    font.fontname = "iconfont"
    font.familyname = "iconfont"
    font.fullname = "iconfont"
    font.version = "1.0"
    font.copyright = "Icons of the Tessarin builder editor."
    for index, name in enumerate(ICONS):
        glyph = font.createChar(0xE601 + index, "icon-" + name)
        pen = glyph.glyphPen()
        draw(name, pen)
        pen = None
        glyph.width = EM
        glyph.correctDirection()
        glyph.removeOverlap()
        glyph.round()
    font.generate(sys.argv[1])


main()
