#!/usr/bin/python3
"""Draws the game's pictures: the sprite sheet wind.gif and the two title frames
title.gif and title2.gif.

Everything is drawn here from shapes, colour ramps and a little lighting; nothing is
read from disk. Run it from the repository root (or pass the output folder):

    /usr/bin/python3 tools/gen_art.py [assets [docs/sheet.png]]

The optional second argument also writes the sheet scaled up twice as a PNG.

The output is deterministic: running it twice gives the same bytes.

Sheet rules the drawing keeps (the game draws a transparent sprite as
(destination AND mask) XOR image):
  - an image is black wherever its sprite is transparent;
  - a mask is pure black where the sprite is opaque and pure white elsewhere;
  - sprites that share a mask share one silhouette;
  - the columns x = 32 (rows 33-55) and x = 64 (rows 56-87) belong to two rectangles
    each (a mask's last column and the next image's first column). They are black, so
    the image that starts there is transparent in that column; the mask that ends
    there makes its sprite draw black in its last column, so those sprites keep that
    column empty in their image.
"""
import math
import os
import random
import sys

from PIL import Image

BLACK = (0, 0, 0)
WHITE = (255, 255, 255)

# Colour ramps, darkest first.
HULL = [(22, 26, 48), (54, 66, 104), (104, 120, 160), (170, 184, 212), (232, 238, 248)]
BLUE = [(8, 16, 64), (24, 52, 140), (44, 100, 216), (108, 164, 255), (196, 226, 255)]
RED = [(56, 4, 16), (132, 20, 32), (212, 48, 40), (255, 118, 72), (255, 206, 150)]
CYAN = [(0, 36, 60), (0, 100, 140), (32, 188, 224), (160, 244, 255), (255, 255, 255)]
FLAME = [(120, 24, 0), (216, 88, 0), (255, 168, 32), (255, 236, 140), (255, 255, 255)]
GREEN = [(8, 36, 16), (24, 92, 40), (60, 160, 56), (140, 224, 96), (224, 255, 196)]
PURPLE = [(28, 4, 48), (76, 20, 116), (140, 56, 196), (204, 136, 255), (248, 228, 255)]
PINK = [(60, 0, 40), (148, 20, 96), (236, 56, 156), (255, 148, 208), (255, 240, 250)]
ORANGE = [(64, 20, 4), (148, 56, 8), (228, 116, 20), (255, 184, 64), (255, 236, 176)]
STEEL = [(24, 20, 36), (58, 50, 80), (100, 92, 130), (156, 150, 186), (220, 216, 236)]
GOLD = [(60, 40, 0), (140, 96, 8), (220, 160, 24), (255, 216, 80), (255, 248, 200)]

OUTLINE = (14, 12, 30)

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def ramp_pick(ramp, v, x, y, dither=True):
    """Colour of level v (0..1) on a ramp, with ordered dithering between steps."""
    f = clamp(v, 0.0, 0.999) * (len(ramp) - 1)
    i = int(f)
    frac = f - i
    if dither and i + 1 < len(ramp) and frac * 16 > BAYER4[y % 4][x % 4] + 0.5:
        i += 1
    elif not dither and frac >= 0.5 and i + 1 < len(ramp):
        i += 1
    return ramp[i]


class Sprite:
    """A w x h grid of colours; None is transparent."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[None] * w for _ in range(h)]

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.px[y][x]
        return None

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def opaque(self):
        return {(x, y) for y in range(self.h) for x in range(self.w) if self.px[y][x] is not None}

    def copy(self):
        s = Sprite(self.w, self.h)
        s.px = [row[:] for row in self.px]
        return s

    def recolour(self, fn):
        """Same silhouette, each colour mapped through fn(colour, x, y)."""
        s = self.copy()
        for y in range(self.h):
            for x in range(self.w):
                if s.px[y][x] is not None:
                    s.px[y][x] = fn(s.px[y][x], x, y)
        return s

    def outline(self, colour=OUTLINE, diagonal=False):
        """Adds a one-pixel rim of `colour` around the silhouette."""
        solid = self.opaque()
        nbrs = [(1, 0), (-1, 0), (0, 1), (0, -1)]
        if diagonal:
            nbrs += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
        for y in range(self.h):
            for x in range(self.w):
                if (x, y) in solid:
                    continue
                if any((x + dx, y + dy) in solid for dx, dy in nbrs):
                    self.px[y][x] = colour

    def mirror_x(self):
        """Makes the sprite symmetric about its centre column, copying the left half."""
        for y in range(self.h):
            for x in range(self.w // 2):
                self.px[y][self.w - 1 - x] = self.px[y][x]


# ---------------------------------------------------------------- shapes (sets of pixels)


def ellipse(cx, cy, rx, ry):
    pts = set()
    for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
        for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
            if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                pts.add((x, y))
    return pts


def ring(cx, cy, r_in, r_out):
    pts = set()
    for y in range(int(cy - r_out) - 1, int(cy + r_out) + 2):
        for x in range(int(cx - r_out) - 1, int(cx + r_out) + 2):
            d = math.hypot(x - cx, y - cy)
            if r_in <= d <= r_out:
                pts.add((x, y))
    return pts


def polygon(points):
    """Pixels whose centres lie inside the polygon (even-odd rule)."""
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    pts = set()
    n = len(points)
    for y in range(int(min(ys)) - 1, int(max(ys)) + 2):
        for x in range(int(min(xs)) - 1, int(max(xs)) + 2):
            inside = False
            j = n - 1
            for i in range(n):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y):
                    xc = xi + (y - yi) * (xj - xi) / (yj - yi)
                    if x < xc:
                        inside = not inside
                j = i
            if inside:
                pts.add((x, y))
    return pts


def rect(x0, y0, x1, y1):
    return {(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)}


def mirrored(pts, w):
    return pts | {(w - 1 - x, y) for x, y in pts}


# ---------------------------------------------------------------- shading

_OFFSETS = sorted(
    ((dx, dy) for dx in range(-8, 9) for dy in range(-8, 9)), key=lambda o: (o[0] * o[0] + o[1] * o[1], o)
)


def inner_distance(pts, limit):
    dist = {}
    for x, y in pts:
        d = limit
        for dx, dy in _OFFSETS:
            dd = math.hypot(dx, dy)
            if dd >= limit:
                break
            if (x + dx, y + dy) not in pts:
                d = dd
                break
        dist[(x, y)] = d
    return dist


def paint(sp, pts, ramp, light=(-0.55, -0.75, 0.65), round_=3.0, bias=0.0, dither=False):
    """Fills pts on the sprite with a ramp, lit as a rounded slab: edges facing the
    light are bright, edges turned away are dark."""
    lx, ly, lz = light
    ln = math.sqrt(lx * lx + ly * ly + lz * lz)
    lx, ly, lz = lx / ln, ly / ln, lz / ln
    dist = inner_distance(pts, round_ + 1)

    def height(p):
        d = dist.get(p, 0.0)
        t = min(d, round_) / round_
        return math.sqrt(1 - (1 - t) ** 2) * round_

    for x, y in pts:
        gx = (height((x + 1, y)) - height((x - 1, y))) / 2
        gy = (height((x, y + 1)) - height((x, y - 1))) / 2
        nx, ny, nz = -gx, -gy, 1.0
        nn = math.sqrt(nx * nx + ny * ny + nz * nz)
        v = (nx * lx + ny * ly + nz * lz) / nn
        v = 0.5 * v + 0.22 + bias
        sp.set(x, y, ramp_pick(ramp, v, x, y, dither))


def paint_sphere(sp, cx, cy, r, ramp, light=(-0.5, -0.7, 0.6), bias=0.0, dither=False, pts=None):
    lx, ly, lz = light
    ln = math.sqrt(lx * lx + ly * ly + lz * lz)
    lx, ly, lz = lx / ln, ly / ln, lz / ln
    if pts is None:
        pts = ellipse(cx, cy, r, r)
    for x, y in pts:
        nx, ny = (x - cx) / r, (y - cy) / r
        nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
        v = max(0.0, nx * lx + ny * ly + nz * lz)
        sp.set(x, y, ramp_pick(ramp, 0.1 + 0.85 * v + bias, x, y, dither))


def glow(sp, cx, cy, radius, ramp, core=1.0, pts=None, dither=True):
    """Radial glow: brightest at the centre, fading to the ramp's dark end."""
    if pts is None:
        pts = ellipse(cx, cy, radius, radius)
    for x, y in pts:
        d = math.hypot(x - cx, y - cy) / radius
        sp.set(x, y, ramp_pick(ramp, core * (1.0 - d) + 0.08, x, y, dither))


# ---------------------------------------------------------------- sprites


def ship():
    sp = Sprite(32, 32)
    w = 32
    # Wings: swept back, blue, with red tips.
    wing = mirrored(polygon([(16, 12), (29.5, 21), (30.5, 26.5), (16, 25.5)]), w)
    paint(sp, wing, BLUE, round_=2.0)
    tips = mirrored(rect(28, 20, 29, 26), w)
    paint(sp, tips, RED, round_=1.0, bias=0.05)
    # Engine pods beside the fuselage.
    pods = mirrored(rect(19, 18, 21, 28), w)
    paint(sp, pods, STEEL, round_=1.5, bias=0.05)
    # Fuselage: long needle nose.
    body = mirrored(polygon([(16, 1), (18.6, 8), (19.6, 16), (19.6, 27), (18, 29.5), (16, 29.5)]), w)
    paint(sp, body, HULL, round_=2.5, bias=0.08)
    # Canopy.
    canopy = mirrored(ellipse(15.5, 12, 1.6, 3.6), w)
    paint_sphere(sp, 14.8, 11, 3.2, CYAN, pts=canopy, bias=0.05)
    # Red stripe across the wings' roots.
    for x in range(10, 22):
        if sp.get(x, 22) is not None and (x < 14 or x > 17):
            sp.set(x, 22, RED[2] if x < 16 else RED[1])
    sp.mirror_x()
    # Engine glow under the pods and the body.
    for x in (11, 12, 19, 20):
        sp.set(x, 29, FLAME[3])
        sp.set(x, 30, FLAME[1])
    for x in (15, 16):
        sp.set(x, 30, FLAME[4])
        sp.set(x, 31, FLAME[2])
    sp.outline()
    return sp


def ship_invulnerable(base):
    """Same silhouette, washed towards white-cyan: alternating with the ship it blinks."""

    def wash(c, x, y):
        if c == OUTLINE:
            return (60, 150, 200)
        lum = (c[0] * 3 + c[1] * 6 + c[2]) / 10 / 255
        return mix((120, 220, 255), WHITE, clamp(lum * 1.4, 0, 1))

    return base.recolour(wash)


def shield(phase):
    sp = Sprite(32, 32)
    cx = cy = 15.5
    pts = ring(cx, cy, 13.2, 15.6)
    for x, y in pts:
        a = math.atan2(y - cy, x - cx)
        # Three bright arcs that move by 60 degrees between the two phases.
        s = math.cos(3 * a + phase * math.pi) * 0.5 + 0.5
        outer = math.hypot(x - cx, y - cy) > 14.5
        v = 0.25 + 0.6 * s + (0.1 if outer else 0.0)
        sp.set(x, y, ramp_pick(CYAN, v, x, y))
    return sp


def shot():
    sp = Sprite(16, 23)
    for x in (4, 5):
        for y in range(3, 21):
            t = (y - 3) / 17.0
            if y <= 4:
                c = WHITE if x == 5 else CYAN[3]
            else:
                core = CYAN[4] if t < 0.35 else CYAN[3] if t < 0.7 else CYAN[2]
                edge = CYAN[3] if t < 0.35 else CYAN[2] if t < 0.7 else BLUE[2]
                c = core if x == 5 else edge
            if y > 17 and (x + y) % 2 == 0:
                c = BLUE[1]
            sp.set(x, y, c)
    sp.set(5, 2, CYAN[2])
    sp.mirror_x()
    return sp


def dust(phase):
    sp = Sprite(16, 23)
    cx, cy = 7.5, 7.5
    # Swirling core.
    pts = ellipse(cx, cy, 6.4, 6.4)
    for x, y in pts:
        d = math.hypot(x - cx, y - cy) / 6.4
        a = math.atan2(y - cy, x - cx)
        swirl = math.sin(2 * a + d * 5.0 + phase * math.pi) * 0.5 + 0.5
        v = (1 - d) * 0.75 + swirl * 0.3
        sp.set(x, y, ramp_pick(PURPLE, v, x, y))
    for x, y in ellipse(cx - 0.5, cy - 0.5, 2.0, 2.0):
        sp.set(x, y, WHITE)
    # Trail of dust: specks that fall behind, different in each phase.
    rng = random.Random(31 + phase)
    for i in range(9):
        y = 15 + rng.randint(0, 7)
        spread = (y - 13) * 0.5
        x = int(round(cx + rng.uniform(-spread, spread)))
        x = clamp(x, 2, 13)
        sp.set(x, y, PINK[3] if i % 3 == 0 else PURPLE[3] if i % 3 == 1 else PURPLE[2])
    # Sparkles around the core.
    for x, y in [(1, 3), (14, 11), (11, 0)] if phase == 0 else [(1, 12), (14, 3), (4, 0)]:
        sp.set(x, y, PINK[4])
    return sp


def enemy_dart():
    """Red interceptor, nose down."""
    sp = Sprite(32, 32)
    w = 31  # drawn on columns 0..30, symmetric about 15
    wings = polygon([(15, 6), (27.5, 3), (29.5, 6), (20, 20), (15, 23)])
    wings |= {(w - 1 - x, y) for x, y in wings}
    paint(sp, wings, RED, round_=2.0)
    fins = polygon([(26, 2), (29.5, 1.5), (29.5, 9), (27, 7)])
    fins |= {(w - 1 - x, y) for x, y in fins}
    paint(sp, fins, ORANGE, round_=1.0)
    body = polygon([(11.5, 1), (18.5, 1), (18.5, 18), (15, 29), (11.5, 18)])
    paint(sp, body, HULL, round_=2.5, bias=0.05)
    eye = ellipse(15, 14.5, 1.8, 3.4)
    paint_sphere(sp, 14.2, 13.5, 3.2, CYAN, pts=eye, bias=0.05)
    for y in (3, 4):
        for x in (13, 14, 15, 16, 17):
            sp.set(x, y, FLAME[2] if y == 3 else FLAME[1])
    sp.outline()
    for y in range(32):
        sp.set(31, y, None)
    return sp


def enemy_orb(phase):
    """Green spinning mine; the phases share one silhouette."""
    sp = Sprite(32, 32)
    cx = cy = 15.5
    spikes = set()
    for k in range(8):
        a = k * math.pi / 4
        tip = (cx + 14.2 * math.cos(a), cy + 14.2 * math.sin(a))
        l = (cx + 8 * math.cos(a - 0.28), cy + 8 * math.sin(a - 0.28))
        r = (cx + 8 * math.cos(a + 0.28), cy + 8 * math.sin(a + 0.28))
        spikes |= polygon([tip, l, r])
    spikes -= {(0, y) for y in range(32)}  # the sheet's shared column stays empty
    for x, y in spikes:
        a = math.atan2(y - cy, x - cx)
        k = int(round(a / (math.pi / 4))) % 8
        lit = (k + phase) % 2 == 0
        d = math.hypot(x - cx, y - cy)
        v = 1.0 - d / 24 if lit else 0.7 - d / 30
        sp.set(x, y, ramp_pick(STEEL, v, x, y))
    body = ellipse(cx, cy, 9.2, 9.2)
    paint_sphere(sp, cx, cy, 9.2, GREEN, pts=body)
    # Rotating band of lights across the body.
    for x, y in body:
        a = math.atan2(y - cy, x - cx) + phase * math.pi / 4
        if math.hypot(x - cx, y - cy) > 6.5 and int((a + math.pi) / (math.pi / 4)) % 2 == 0:
            c = sp.get(x, y)
            sp.set(x, y, mix(c, GREEN[0], 0.55))
    core = ellipse(cx, cy, 3.4, 3.4)
    glow(sp, cx, cy, 3.4, RED if phase == 0 else ORANGE, pts=core)
    sp.set(15, 15, WHITE)
    sp.outline()
    for y in range(32):
        sp.set(0, y, None)
    return sp


def enemy_bat(phase):
    """Purple winged craft; the wings flap between the two images."""
    sp = Sprite(32, 32)
    w = 32
    if phase == 0:
        wing = polygon([(16, 10), (24, 6), (30.6, 5), (29, 14), (25, 13), (22, 20), (16, 19)])
    else:
        wing = polygon([(16, 11), (24, 12), (29.6, 18), (27, 22), (24, 19), (21, 24), (16, 21)])
    wing = mirrored(wing, w)
    paint(sp, wing, PURPLE, round_=2.0)
    # Wing membranes: darker ribs.
    body = mirrored(polygon([(16, 4), (19.5, 8), (19.5, 20), (16, 27.5)]), w)
    paint(sp, body, STEEL, round_=2.0, bias=0.08)
    eyes = mirrored({(17, 14), (18, 14)}, w)
    for x, y in eyes:
        sp.set(x, y, PINK[3] if phase == 0 else PINK[4])
    for x, y in mirrored({(17, 15)}, w):
        sp.set(x, y, PINK[2])
    sp.mirror_x()
    sp.outline()
    return sp


def enemy_bullet():
    sp = Sprite(16, 16)
    pts = ellipse(7.5, 7.5, 4.3, 4.3)
    glow(sp, 7.5, 7.5, 4.8, RED, core=1.15, pts=pts, dither=False)
    for x, y in ellipse(7.0, 7.0, 1.5, 1.5):
        sp.set(x, y, WHITE)
    sp.outline((90, 0, 30))
    return sp


def explosion(k):
    """Five frames: a white flash grows into a fireball of puffs, which breaks up into
    a ring of dark red smoke and then into a few embers."""
    sp = Sprite(32, 32)
    cx = cy = 15.5
    rng = random.Random(7)
    # One fixed set of puffs; each frame pushes them outwards and cools them.
    puffs = []
    for i in range(9):
        a = i * 2 * math.pi / 9 + rng.uniform(-0.3, 0.3)
        puffs.append((a, rng.uniform(0.75, 1.0), rng.uniform(0.8, 1.15)))
    spread = [1.5, 4.0, 6.5, 9.0, 11.0][k]
    size = [4.2, 5.6, 6.2, 5.4, 3.0][k]
    heat = [1.0, 0.92, 0.7, 0.5, 0.75][k]
    ramp = FLAME if k < 2 else ORANGE if k == 2 else RED if k == 3 else STEEL
    lit = {}
    for a, dist, sz in puffs:
        px, py = cx + math.cos(a) * spread * dist, cy + math.sin(a) * spread * dist
        r = size * sz
        for x, y in ellipse(px, py, r, r):
            if not (0 <= x < 32 and 0 <= y < 32):
                continue
            # Each puff is lit from the upper left, brightest towards the blast's heart.
            v = heat - math.hypot(x - px + r * 0.3, y - py + r * 0.3) / r * 0.45
            v -= math.hypot(x - cx, y - cy) / 16 * (0.2 if k < 3 else 0.1)
            lit[(x, y)] = max(lit.get((x, y), -1), v)
    if k <= 1:
        for x, y in ellipse(cx, cy, 4.5 + 2 * k, 4.5 + 2 * k):
            lit[(x, y)] = max(lit.get((x, y), -1), 1.0)
    hole = [0, 0, 3.0, 6.5, 9.0][k]
    for (x, y), v in lit.items():
        d = math.hypot(x - cx, y - cy)
        if d < hole:
            continue  # the heart burns out first
        if k == 4 and (x * 7 + y * 13) % 5 < 2:
            continue  # smoke thins out
        sp.set(x, y, ramp_pick(ramp, v, x, y))
    if k <= 1:
        for x, y in ellipse(cx, cy, 2.5 + 1.5 * k, 2.5 + 1.5 * k):
            sp.set(x, y, WHITE)
    if k >= 3:
        # Embers flying out.
        for i in range(8 if k == 3 else 6):
            a = i * 2 * math.pi / (8 if k == 3 else 6) + 0.4 * k
            d = spread + size + (1 if k == 3 else 2)
            x, y = int(round(cx + d * math.cos(a))), int(round(cy + d * math.sin(a)))
            sp.set(x, y, ORANGE[3] if k == 3 else ORANGE[2])
    return sp


def hit_flash():
    """Opaque 32 x 32 block: a gold starburst with a white heart, on black."""
    sp = Sprite(32, 32)
    cx = cy = 15.5
    for y in range(32):
        for x in range(32):
            dx, dy = x - cx, y - cy
            d = math.hypot(dx, dy)
            a = math.atan2(dy, dx)
            # Long rays on the axes, shorter ones on the diagonals.
            reach = 4.5 + abs(math.cos(2 * a)) ** 6 * 9 + abs(math.sin(2 * a)) ** 8 * 5
            if d <= reach:
                v = 1.05 - d / (reach + 2)
                sp.set(x, y, ramp_pick(GOLD, v, x, y))
            else:
                sp.set(x, y, BLACK)
    for x, y in ellipse(cx, cy, 3.0, 3.0):
        sp.set(x, y, WHITE)
    return sp


def ring_sparkle():
    """Ring particle on odd frames: a four-point sparkle."""
    sp = Sprite(16, 16)
    c = 7.5
    for y in range(16):
        for x in range(16):
            dx, dy = abs(x - c), abs(y - c)
            if (dx < 1 and dy <= 6.5) or (dy < 1 and dx <= 6.5) or (dx + dy <= 3.0):
                v = 1.05 - max(dx, dy) / 7.0 - min(dx, dy) * 0.15
                sp.set(x, y, ramp_pick(PINK, v, x, y, dither=False))
    for x, y in rect(7, 7, 8, 8):
        sp.set(x, y, WHITE)
    return sp


def ring_orb():
    """Ring particle on even frames and the boss bullet: a glowing orb."""
    sp = Sprite(16, 16)
    pts = ellipse(7.5, 7.5, 5.0, 5.0)
    glow(sp, 7.5, 7.5, 5.4, PINK, core=1.15, pts=pts, dither=False)
    for x, y in ellipse(7.5, 7.5, 1.6, 1.6):
        sp.set(x, y, WHITE)
    sp.outline((70, 0, 60))
    return sp


def gauge_frame():
    """Empty gauge: a dark trough with ticks every 45 pixels (one dust shot's cost)."""
    sp = Sprite(180, 12)
    for y in range(12):
        for x in range(180):
            if y == 0 or x == 0:
                c = (150, 150, 170)
            elif y == 11 or x == 179:
                c = (60, 60, 76)
            elif y == 1 or x == 1:
                c = (20, 20, 28)
            else:
                c = (32, 30, 44) if (y % 2 == 0) else (26, 24, 36)
            sp.set(x, y, c)
    for tx in (45, 90, 135):
        for y in range(2, 10):
            sp.set(tx, y, (90, 90, 110))
    return sp


def gauge_fill(phase):
    """Energy fill, drawn over the frame from the left; its stripes move between phases."""
    hues = [(0, 96, 255), (0, 168, 255), (0, 224, 224), (64, 248, 144), (168, 255, 72), (255, 236, 56)]
    # Row shading, top to bottom, as (darken factor, whiten amount).
    rows = [
        (0.55, 0),
        (1.0, 0.55),
        (1.0, 0.2),
        (1.0, 0),
        (0.85, 0),
        (0.85, 0),
        (0.7, 0),
        (0.7, 0),
        (0.55, 0),
        (0.45, 0),
    ]
    frame = gauge_frame()
    sp = Sprite(180, 12)
    for y in range(12):
        for x in range(180):
            if y in (0, 11) or x == 0:
                sp.set(x, y, frame.get(x, y))
                continue
            f = x / 180 * (len(hues) - 1)
            i = int(f)
            if (f - i) * 16 > BAYER4[y % 4][x % 4] + 0.5:
                i += 1
            dark, white = rows[y - 1]
            if ((x + y + phase * 3) // 3) % 2 == 0 and white == 0:
                white = 0.2  # the moving stripes
            c = tuple(int(v * dark) for v in hues[min(i, len(hues) - 1)])
            sp.set(x, y, mix(c, WHITE, white))
    for tx in (45, 90, 135):
        for y in range(2, 10):
            sp.set(tx, y, mix(sp.get(tx, y), BLACK, 0.45))
    return sp


def boss(phase):
    """64 x 64 mothership, nose down; the phases differ in lights, the core's pulse and
    the glow at the claws' tips."""
    sp = Sprite(64, 64)
    w = 64
    # Claws reaching down on both sides.
    claws = mirrored(polygon([(2.5, 25), (17, 30), (14, 42), (8.5, 59), (5.5, 50), (2.5, 36)]), w)
    paint(sp, claws, PURPLE, round_=2.5, bias=-0.08)
    # Cannons on the claws.
    cannons = mirrored(rect(6, 36, 9, 50), w)
    paint(sp, cannons, STEEL, round_=1.5, bias=0.05)
    # Wide saucer hull.
    hull = mirrored(ellipse(31.5, 27, 29.5, 10.5), w)
    paint(sp, hull, PURPLE, round_=4.0)
    # Lower prow.
    prow = mirrored(polygon([(15, 30), (32, 30), (32, 59), (26, 55), (19, 44)]), w)
    paint(sp, prow, STEEL, round_=3.0, bias=0.05)
    # Armour seams across the prow.
    for y in (45, 51):
        for x in range(64):
            c = sp.get(x, y)
            if c is not None and c != OUTLINE and 19 <= x <= 44:
                sp.set(x, y, mix(c, STEEL[0], 0.6))
    # Bridge dome.
    dome = mirrored(ellipse(31.5, 16, 12.5, 11), w)
    paint_sphere(
        sp,
        28,
        13,
        12.5,
        [STEEL[0], STEEL[1], (70, 96, 140), (120, 170, 210), (220, 244, 255)],
        pts=dome,
        bias=0.1,
    )
    # Seam around the hull's waist.
    for x in range(3, 61):
        c = sp.get(x, 27)
        if c is not None and (x < 19 or x > 44):
            sp.set(x, 27, mix(c, PURPLE[0], 0.6))
    # Cannon muzzles, flashing on the second image.
    for x in (6, 7, 8, 9):
        for xx in (x, 63 - x):
            sp.set(xx, 50, OUTLINE)
            sp.set(xx, 51, RED[2] if phase == 0 else FLAME[3])
            if phase == 1 and x in (7, 8):
                sp.set(xx, 52, FLAME[2])
    # Claw tips glow.
    for xx in (9, 54):
        sp.set(xx, 57, RED[3] if phase == 0 else FLAME[3])
    # Core: a big red eye that pulses.
    core = ellipse(31.5, 37, 6.4, 6.4)
    glow(sp, 31.5, 37, 6.8 if phase == 0 else 8.5, RED, core=1.1, pts=core)
    for x, y in ellipse(30.5, 35.5, 1.6, 1.6):
        sp.set(x, y, WHITE)
    # Running lights along the saucer's rim alternate.
    for i, x in enumerate(range(5, 20, 4)):
        on = (i + phase) % 2 == 0
        for xx in (x, 63 - x):
            sp.set(xx, 31 + (x > 12), (255, 236, 140) if on else (120, 80, 20))
    # Bridge windows.
    for i, x in enumerate((23, 27, 36, 40)):
        sp.set(x, 20, CYAN[3] if (i + phase) % 2 else CYAN[2])
        sp.set(x, 21, CYAN[1])
    sp.outline()
    return sp


def boss_flash(base):
    """Same silhouette as the body, turned white-hot: the damage flash."""

    def hot(c, x, y):
        lum = (c[0] * 3 + c[1] * 6 + c[2]) / 10 / 255
        return mix((255, 120, 120), WHITE, clamp(0.35 + lum * 1.2, 0, 1))

    return base.recolour(hot)


# ---------------------------------------------------------------- the sheet


def build_sheet():
    sheet = Image.new("RGB", (448, 320), BLACK)
    put = sheet.load()
    placed = {}

    def place_image(sp, ox, oy):
        for y in range(sp.h):
            for x in range(sp.w):
                c = sp.px[y][x]
                put[ox + x, oy + y] = BLACK if c is None else c

    def place_mask(sprites, ox, oy):
        solid = sprites[0].opaque()
        for sp in sprites[1:]:
            assert sp.opaque() == solid, "sprites sharing a mask must share a silhouette"
        for y in range(sprites[0].h):
            for x in range(sprites[0].w):
                put[ox + x, oy + y] = BLACK if (x, y) in solid else WHITE

    def masked(sp, img, msk):
        place_image(sp, *img)
        place_mask([sp], *msk)

    own = ship()
    muteki = ship_invulnerable(own)
    place_image(own, 0, 0)
    place_image(muteki, 64, 0)
    place_mask([own, muteki], 32, 0)

    sh1, sh2 = shield(0), shield(1)
    place_image(sh1, 128, 0)
    place_image(sh2, 160, 0)
    place_mask([sh1, sh2], 96, 0)

    # The shot's mask ends on column 32, which is also the dust shot's first image
    # column; that column stays black (see the module comment).
    tama = shot()
    masked(tama, (0, 33), (17, 33))
    d1, d2 = dust(0), dust(1)
    masked(d1, (32, 33), (48, 33))
    masked(d2, (64, 33), (80, 33))
    for y in range(33, 56):
        put[32, y] = BLACK

    e1 = enemy_dart()
    masked(e1, (0, 56), (33, 56))
    e2, e3 = enemy_orb(0), enemy_orb(1)
    place_image(e2, 64, 56)
    place_image(e3, 96, 56)
    place_mask([e2, e3], 128, 56)
    for y in range(56, 88):
        put[64, y] = BLACK
    masked(enemy_bat(0), (160, 56), (192, 56))
    masked(enemy_bat(1), (224, 56), (256, 56))

    masked(enemy_bullet(), (0, 88), (16, 88))

    for k in range(5):
        masked(explosion(k), (32 * k, 104), (32 * k, 136))
    place_image(hit_flash(), 160, 104)

    masked(ring_sparkle(), (0, 168), (16, 168))
    masked(ring_orb(), (32, 168), (48, 168))

    place_image(gauge_fill(0), 0, 184)
    place_image(gauge_fill(1), 0, 208)
    place_image(gauge_frame(), 0, 232)

    b1, b2 = boss(0), boss(1)
    place_image(b1, 0, 256)
    place_image(b2, 128, 256)
    place_mask([b1, boss_flash(b1)], 64, 256)
    place_mask([b2, boss_flash(b2)], 192, 256)
    place_image(boss_flash(b1), 256, 256)
    place_image(boss_flash(b2), 384, 256)
    return sheet


# ---------------------------------------------------------------- the title

# Lower-case letters on a grid of 4-pixel cells: 13 rows, x-height from row 5.
GLYPHS = {
    "r": ["", "", "", "", "", "##.###", "######", "###...", "##....", "##....", "##....", "##....", "##...."],
    "b": [
        "##.....",
        "##.....",
        "##.....",
        "##.....",
        "##.....",
        "######.",
        "#######",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "#######",
        "######.",
    ],
    "i": ["", "##", "##", "", "", "##", "##", "##", "##", "##", "##", "##", "##"],
    "l": ["##", "##", "##", "##", "##", "##", "##", "##", "##", "##", "##", "##", "##"],
    "n": [
        "",
        "",
        "",
        "",
        "",
        "######.",
        "#######",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
        "##...##",
    ],
    "e": [
        "",
        "",
        "",
        "",
        "",
        ".#####.",
        "#######",
        "##...##",
        "#######",
        "#######",
        "##.....",
        "#######",
        ".######",
    ],
}
CELL = 4
ROWS = 13

LETTER_TOP = [(200, 248, 255), (140, 220, 255), (70, 160, 240), (40, 100, 210), (28, 60, 170), (20, 36, 120)]
INK = (16, 20, 60)
SHADE = (120, 136, 180)


def glyph_cells(ch):
    rows = GLYPHS[ch]
    width = max(len(r) for r in rows)
    cells = set()
    for cy, row in enumerate(rows):
        for cx, v in enumerate(row):
            if v == "#":
                cells.add((cx, cy))
    return cells, width


def letter_pixels(cells, ox, oy):
    """Cells to pixels, with the outer corners of rounded cells clipped."""
    pts = set()
    for cx, cy in cells:
        for py in range(CELL):
            for px in range(CELL):
                pts.add((ox + cx * CELL + px, oy + cy * CELL + py))
    # Chamfer convex corners: a cell corner with both neighbours empty loses a pixel.
    for cx, cy in cells:
        for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            if (cx + sx, cy) not in cells and (cx, cy + sy) not in cells:
                x0 = ox + cx * CELL + (0 if sx < 0 else CELL - 1)
                y0 = oy + cy * CELL + (0 if sy < 0 else CELL - 1)
                pts.discard((x0, y0))
                pts.discard((x0 - sx, y0))
                pts.discard((x0, y0 - sy))
    return pts


def draw_title(frame):
    W, H = 250, 190
    img = Image.new("RGB", (W, H), WHITE)
    put = img.load()

    def setp(x, y, c):
        if 0 <= x < W and 0 <= y < H:
            put[x, y] = c

    top = 40
    # Planet "O".
    pcx, pcy, pr = 40.5, top + 26.0, 25.5
    # Orbit: a tilted ellipse; the back half is drawn before the planet, the front after.
    orbit_a, orbit_b, tilt = 40.0, 9.5, -0.28

    def orbit_points(front):
        pts = []
        for i in range(720):
            t = i / 720 * 2 * math.pi
            ex, ey = orbit_a * math.cos(t), orbit_b * math.sin(t)
            x = pcx + ex * math.cos(tilt) - ey * math.sin(tilt)
            y = pcy + ex * math.sin(tilt) + ey * math.cos(tilt)
            if (math.sin(t) > 0) == front:
                pts.append((int(round(x)), int(round(y)), t))
        return pts

    for x, y, t in orbit_points(False):
        setp(x, y, GOLD[1])
        setp(x, y + 1, GOLD[2])

    # Letters: shadow first, then outline, then a vertical gradient face.
    x = 74
    letters = []
    for ch in "rbiline":
        cells, width = glyph_cells(ch)
        letters.append(letter_pixels(cells, x, top))
        x += (width + 1) * CELL
    face = set().union(*letters)
    outline = set()
    for px, py in face:
        for dx in (-2, -1, 0, 1, 2):
            for dy in (-2, -1, 0, 1, 2):
                if abs(dx) + abs(dy) <= 3:
                    outline.add((px + dx, py + dy))
    for px, py in outline:
        for s in range(1, 4):
            setp(px + s, py + s, SHADE)
    for px, py in outline:
        setp(px, py, INK)
    for px, py in face:
        t = (py - top) / (ROWS * CELL)
        # x-height letters get the full gradient over their own height.
        t = clamp((py - top - 5 * CELL) / (8 * CELL), 0, 1) * 0.85 + 0.1 if py >= top + 5 * CELL else t * 0.4
        i = int(clamp(t, 0, 0.999) * len(LETTER_TOP))
        frac = t * len(LETTER_TOP) - i
        if frac * 16 > BAYER4[py % 4][px % 4] + 0.5 and i + 1 < len(LETTER_TOP):
            i += 1
        setp(px, py, LETTER_TOP[i])
    # A bright bevel on each letter's top edge.
    for px, py in face:
        if (px, py - 1) not in face:
            setp(px, py, WHITE)

    # The planet.
    planet = ellipse(pcx, pcy, pr, pr)
    outline_p = ellipse(pcx, pcy, pr + 2.2, pr + 2.2)
    for px, py in outline_p:
        for s in range(1, 4):
            if (px + s, py + s) not in outline_p:
                setp(px + s, py + s, SHADE)
    for px, py in outline_p:
        setp(px, py, INK)
    L = (-0.5, -0.7, 0.6)
    ln = math.sqrt(sum(v * v for v in L))
    for px, py in planet:
        nx, ny = (px - pcx) / pr, (py - pcy) / pr
        nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
        v = (nx * L[0] + ny * L[1] + nz * L[2]) / ln
        # Bands of cloud across the planet.
        band = math.sin((py - pcy + nx * 4) * 0.45) * 0.08
        setp(px, py, ramp_pick(LETTER_TOP[::-1], clamp(0.12 + 0.88 * v + band, 0, 1), px, py))

    for x, y, t in orbit_points(True):
        setp(x, y - 1, INK)
        setp(x, y, GOLD[4])
        setp(x, y + 1, GOLD[3])
        setp(x, y + 2, GOLD[2])
        setp(x, y + 3, INK)
    # A moon riding the orbit.
    mt = 0.35 * math.pi
    mx = pcx + orbit_a * math.cos(mt) * math.cos(tilt) - orbit_b * math.sin(mt) * math.sin(tilt)
    my = pcy + orbit_a * math.cos(mt) * math.sin(tilt) + orbit_b * math.sin(mt) * math.cos(tilt)
    for px, py in ellipse(mx, my, 5.2, 5.2):
        setp(px, py, INK)
    for px, py in ellipse(mx, my, 3.8, 3.8):
        nx, ny = (px - mx) / 3.8, (py - my) / 3.8
        v = 0.6 - 0.45 * nx - 0.55 * ny
        setp(px, py, ramp_pick(RED[1:], clamp(v, 0, 1), px, py))

    def blit2x(sprite, ox, oy):
        for yy in range(sprite.h):
            for xx in range(sprite.w):
                c = sprite.px[yy][xx]
                if c is not None:
                    for a in range(2):
                        for b in range(2):
                            setp(ox + xx * 2 + a, oy + yy * 2 + b, c)

    # Two enemies diving in on the left.
    blit2x(enemy_dart(), 16, 108)
    blit2x(enemy_bat(0), 88, 124)

    # The player's ship, twice its size, climbing on a trail of exhaust.
    sx0, sy0 = 170, 104
    blit2x(ship(), sx0, sy0)
    for ex in (sx0 + 23, sx0 + 39):
        for yy in range(sy0 + 64, H):
            step = yy - (sy0 + 64)
            if step % (2 + step // 8) == 0:
                setp(ex, yy, (120, 180, 240) if step < 24 else (180, 210, 245))
    # Engine flame, which flickers between the two frames.
    flame_len = 16 if frame == 0 else 10
    flame = set()
    for yy in range(flame_len):
        tt = yy / flame_len
        half = 2.5 * (1 - tt) + 0.6
        for xx in range(-4, 4):
            if abs(xx + 0.5) <= half:
                flame.add((sx0 + 32 + xx, sy0 + 62 + yy))
    for fx, fy in flame:
        for dx, dy in ((1, 0), (-1, 0), (0, 1)):
            if (fx + dx, fy + dy) not in flame:
                setp(fx + dx, fy + dy, RED[1])
    for fx, fy in flame:
        tt = (fy - sy0 - 62) / flame_len
        edge = (fx - 1, fy) not in flame or (fx + 1, fy) not in flame
        c = FLAME[2] if edge else FLAME[3] if tt < 0.5 else FLAME[2]
        setp(fx, fy, c)

    # The glint: four-point stars that flare on one frame and shrink on the other.
    def sparkle(cx, cy, size):
        for d in range(-size, size + 1):
            c = WHITE if abs(d) <= size // 2 else (150, 220, 255)
            setp(cx + d, cy, c)
            setp(cx, cy + d, c)
        if size >= 3:
            for d in (-1, 1):
                setp(cx + d, cy + d, (200, 236, 255))
                setp(cx + d, cy - d, (200, 236, 255))

    if frame == 0:
        sparkle(int(pcx + 12), int(pcy + 14), 6)
        sparkle(151, top + 42, 5)
        sparkle(sx0 + 31, sy0 + 6, 3)
    else:
        sparkle(int(pcx + 12), int(pcy + 14), 2)
        sparkle(151, top + 42, 3)
        sparkle(sx0 + 31, sy0 + 6, 1)
    return img


# ---------------------------------------------------------------- output


def save_gif(img, path):
    """Writes an RGB picture as a GIF with an exact palette (at most 256 colours, no
    transparency), so black and white stay pure."""
    colours = sorted(set(img.getdata()))
    if len(colours) > 256:
        raise SystemExit(f"{path}: {len(colours)} colours, a GIF holds 256")
    index = {c: i for i, c in enumerate(colours)}
    p = Image.new("P", img.size)
    p.putpalette([v for c in colours for v in c] + [0] * (3 * (256 - len(colours))))
    p.putdata([index[c] for c in img.getdata()])
    p.save(path, format="GIF", optimize=False)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "assets"
    preview = sys.argv[2] if len(sys.argv) > 2 else None
    os.makedirs(out, exist_ok=True)
    sheet = build_sheet()
    save_gif(sheet, os.path.join(out, "wind.gif"))
    if preview:
        # The sheet at twice its size, for the README.
        sheet.resize((sheet.width * 2, sheet.height * 2), Image.NEAREST).save(preview, optimize=True)
    save_gif(draw_title(0), os.path.join(out, "title.gif"))
    save_gif(draw_title(1), os.path.join(out, "title2.gif"))


if __name__ == "__main__":
    main()
