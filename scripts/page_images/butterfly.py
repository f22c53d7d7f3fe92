"""The engraved butterfly: spread wings in sepia line work on a transparent
canvas. Each wing is a patch spanned between its leading edge, its inner
edge and its outer margin; the engraver's lines run through that patch from
the wing root to the margin, swelling where the wing is dark and breaking
off where it is pale, the way a plate of a natural-history book is cut."""

import math

import numpy as np
from PIL import Image

from .engraving import Plate, bezier, circle
from .noise import gaussian_blur, smoothstep

WIDTH, HEIGHT = 800, 1280
# The drawing fills exactly this box (inclusive pixel rows and columns).
TOP, BOTTOM, LEFT, RIGHT = 536, 989, 52, 757
BAND_TOP, BAND_HEIGHT = 520, 480
SEED = 1861

INK = np.array([66, 44, 28], np.float32)        # dark sepia of the cut lines
WASH_PALE = np.array([214, 188, 146], np.float32)
WASH_DEEP = np.array([150, 110, 72], np.float32)


class Mapping:
    """Design units (x to the right from the body's axis, y downwards) to image pixels."""

    def __init__(self, scale_x, scale_y, origin_x, origin_y):
        self.sx, self.sy, self.ox, self.oy = scale_x, scale_y, origin_x, origin_y

    def __call__(self, pts):
        pts = np.asarray(pts, np.float64)
        return np.stack([self.ox + pts[..., 0] * self.sx, self.oy + pts[..., 1] * self.sy], axis=-1)

    @property
    def unit(self):
        return 0.5 * (self.sx + self.sy)


class Wing:
    """One right-hand wing; `side` -1 mirrors it to the left."""

    def __init__(self, costa, inner, margin, veins, scallop, tone, eyes, tail=None):
        self.costa, self.inner, self.margin = costa, inner, margin
        self.veins, self.scallop, self.tone_of = veins, scallop, tone
        self.eyes = eyes          # (s, t, radius in design units)
        self.tail = tail          # (s, half width in s, length in t)
        self.vein_ends = _margin_ends(veins)

    def point(self, s, t):
        """The patch: leading and inner edges blended across, the margin's bulge added along."""
        s = np.asarray(s, np.float64)[..., None]
        t = np.asarray(t, np.float64)
        apex, tornus = np.asarray(self.costa[3]), np.asarray(self.inner[3])
        edge = (1 - s) * bezier(*self.costa, t) + s * bezier(*self.inner, t)
        bulge = bezier(*self.margin, s[..., 0]) - ((1 - s) * apex + s * tornus)
        return edge + t[..., None] * bulge

    def reach(self, s):
        """How far (in t) the wing reaches along the line s: scalloped between vein ends, with the tail."""
        s = np.asarray(s, np.float64)
        idx = np.clip(np.searchsorted(self.vein_ends, s, side="right") - 1, 0, len(self.vein_ends) - 2)
        a, b = self.vein_ends[idx], self.vein_ends[idx + 1]
        u = np.clip((s - a) / np.maximum(b - a, 1e-9), 0, 1)
        depth = self.scallop * np.sin(math.pi * u) ** 1.3
        # Leading and inner edges carry no scallop.
        depth *= smoothstep(0.0, 0.04, s) * smoothstep(1.0, 0.96, s)
        if not self.tail:
            return 1.0 - depth
        ts, half, length = self.tail
        # Steep sides and a rounded end, as a spatulate tail grows; its end is not scalloped.
        tail = np.clip(1 - ((s - ts) / half) ** 2, 0, 1) ** 0.4
        return 1.0 - depth * (1 - np.clip(4 * tail, 0, 1)) + length * tail

    def eye_distance(self, xy):
        """Per point: the distance to the nearest eye-spot in its radii (>1 outside every spot)."""
        out = np.full(xy.shape[:-1], np.inf)
        for s, t, r in self.eyes:
            c = self.point(np.array(s), np.array(t))
            out = np.minimum(out, np.hypot(xy[..., 0] - c[0], xy[..., 1] - c[1]) / r)
        return out


def _margin_ends(veins):
    """Where the veins meet the margin (in s), with the wing's two corners."""
    return np.array(sorted({end[0] for _, end in veins if end[1] >= 1.0} | {0.0, 1.0}))


def _cell_spot(s, t, ends, t0, size_s, size_t):
    """Round spots centred between neighbouring vein ends at depth t0."""
    out = np.zeros_like(s)
    for a, b in zip(ends[:-1], ends[1:]):
        c, w = 0.5 * (a + b), (b - a)
        out = np.maximum(out, np.exp(-(((s - c) / (size_s * w)) ** 2 + ((t - t0) / size_t) ** 2)))
    return out


def forewing():
    veins = [  # (start s, t), (end s, t)
        ((0.20, 0.34), (0.05, 1.0)), ((0.20, 0.42), (0.12, 1.0)), ((0.20, 0.50), (0.20, 1.0)),
        ((0.30, 0.52), (0.30, 1.0)), ((0.42, 0.52), (0.42, 1.0)), ((0.56, 0.50), (0.55, 1.0)),
        ((0.60, 0.40), (0.70, 1.0)), ((0.60, 0.26), (0.84, 1.0)), ((0.93, 0.03), (0.93, 1.0)),
        # The discal cell: upper and lower veins from the root, and its closing vein.
        ((0.20, 0.03), (0.20, 0.50)), ((0.60, 0.03), (0.60, 0.50)), ((0.20, 0.50), (0.60, 0.50)),
    ]
    ends = _margin_ends(veins)

    def tone(s, t):
        ground = 0.26 + 0.08 * s
        root = 0.55 * smoothstep(0.34, 0.04, t)
        bar = 0.5 * np.exp(-((t - 0.50) / 0.04) ** 2) * smoothstep(0.12, 0.2, s) * smoothstep(0.68, 0.6, s)
        dark = np.maximum(ground + root, 0) + bar
        # A pale band slanting across the wing beyond the cell.
        band = smoothstep(0.085, 0.035, np.abs(t - (0.64 + 0.10 * s)))
        dark = dark * (1 - 0.85 * band)
        # Dark submarginal border with a row of pale spots in it.
        border = smoothstep(0.76, 0.82, t)
        spots = _cell_spot(s, t, ends, 0.885, 0.22, 0.028)
        dark = np.maximum(dark, 0.78 * border * (1 - 0.9 * spots))
        # Pale dashes along the leading edge near the tip.
        costal = smoothstep(0.045, 0.0, s) * (0.5 + 0.5 * np.cos(2 * math.pi * t * 9)) * smoothstep(0.35, 0.5, t)
        dark = dark * (1 - 0.7 * costal)
        return np.clip(dark, 0, 1)

    return Wing(
        costa=[(0.045, -0.115), (0.28, -0.42), (0.62, -0.61), (0.985, -0.605)],
        inner=[(0.05, -0.035), (0.25, 0.03), (0.44, 0.085), (0.60, 0.105)],
        margin=[(0.985, -0.605), (0.95, -0.38), (0.70, -0.02), (0.60, 0.105)],
        veins=veins, scallop=0.02, tone=tone, eyes=[(0.13, 0.80, 0.036)])


def hindwing():
    veins = [
        ((0.18, 0.30), (0.08, 1.0)), ((0.18, 0.46), (0.19, 1.0)), ((0.30, 0.48), (0.31, 1.0)),
        ((0.44, 0.48), (0.45, 1.0)), ((0.55, 0.46), (0.58, 1.0)), ((0.55, 0.30), (0.71, 1.0)),
        ((0.84, 0.03), (0.84, 1.0)),
        ((0.18, 0.03), (0.18, 0.47)), ((0.55, 0.03), (0.55, 0.47)), ((0.18, 0.47), (0.55, 0.47)),
    ]
    ends = _margin_ends(veins)

    def tone(s, t):
        ground = 0.28
        root = 0.5 * smoothstep(0.42, 0.05, t) * smoothstep(0.2, 0.55, s + 0.3)
        dark = ground + root
        # Pale ring beyond the cell, then the dark border with its lunules.
        pale = smoothstep(0.09, 0.04, np.abs(t - 0.62))
        dark = dark * (1 - 0.7 * pale)
        border = smoothstep(0.74, 0.80, t)
        lunules = _cell_spot(s, t, ends, 0.87, 0.26, 0.035)
        dark = np.maximum(dark, 0.8 * border * (1 - 0.85 * lunules))
        # The leading part lies under the forewing and is paler there.
        dark = dark * (0.55 + 0.45 * smoothstep(0.0, 0.2, s))
        return np.clip(dark, 0, 1)

    return Wing(
        costa=[(0.05, -0.045), (0.26, -0.13), (0.52, -0.08), (0.70, 0.07)],
        inner=[(0.06, 0.015), (0.07, 0.20), (0.11, 0.42), (0.16, 0.555)],
        margin=[(0.70, 0.07), (0.78, 0.36), (0.45, 0.64), (0.16, 0.555)],
        veins=veins, scallop=0.028, tone=tone, eyes=[(0.37, 0.70, 0.072), (0.64, 0.80, 0.032)],
        tail=(0.58, 0.045, 0.19))


def _wing_lines(plate, part, wing, side, m, rng):
    """Mask, wash and the engraved lines of one wing."""
    unit = m.unit

    def xy(s, t):
        p = wing.point(s, t)
        return m(p * np.array([side, 1.0]))

    # Outline and mask.
    s_edge = np.linspace(0, 1, 900)
    t_edge = np.linspace(0, 1, 300)
    margin = xy(s_edge, wing.reach(s_edge))
    costa = xy(np.zeros_like(t_edge), t_edge * wing.reach(0.0))
    inner = xy(np.ones_like(t_edge), t_edge * wing.reach(1.0))
    outline = np.vstack([costa, margin, inner[::-1]])
    plate.fill(part + "_mask", outline)

    # Wash: the patch cut into small cells, each in its tone.
    ns, nt = 140, 90
    s_grid = np.linspace(0, 1, ns + 1)
    u_grid = np.linspace(0, 1, nt + 1)
    t_grid = u_grid[None, :] * wing.reach(s_grid)[:, None]
    s_mesh = np.broadcast_to(s_grid[:, None], t_grid.shape)
    corners = xy(s_mesh, t_grid)
    s_mid = 0.5 * (s_mesh[1:, 1:] + s_mesh[:-1, :-1])
    t_mid = 0.25 * (t_grid[1:, 1:] + t_grid[:-1, :-1] + t_grid[1:, :-1] + t_grid[:-1, 1:])
    shades = wing.tone_of(s_mid, t_mid)
    shades = np.where(wing.eye_distance(wing.point(s_mid, t_mid)) < 1.0, 0.55, shades)
    for i in range(ns):
        for j in range(nt):
            quad = [corners[i, j], corners[i + 1, j], corners[i + 1, j + 1], corners[i, j + 1]]
            plate.fill(part + "_wash", quad, int(255 * shades[i, j]))

    def eye_gap(s, t):
        return smoothstep(1.05, 1.2, wing.eye_distance(wing.point(s, t)))

    # Hatching along the wing from root to margin: each line swells with the
    # tone; the lines start later the nearer they lie to each other at the root.
    spacing = 3.1
    count = int(np.sum(np.hypot(*np.diff(margin, axis=0).T)) / spacing)
    for i in range(count + 1):
        s = i / count
        start = 0.03 if i % 8 == 0 else 0.1 if i % 4 == 0 else 0.2 if i % 2 == 0 else 0.36
        reach = float(wing.reach(np.array(s)))
        t = np.linspace(start, reach - 0.012, 160)
        ss = np.full_like(t, s)
        tone = wing.tone_of(ss, t)
        widths = (0.25 + 2.0 * tone ** 1.3) * eye_gap(ss, t) * smoothstep(start, start + 0.1, t)
        widths *= 1 + 0.05 * rng.standard_normal()
        plate.stroke(part + "_ink", xy(ss, t), widths)

    # Hair over the wing's root, combed outwards along the wing.
    for _ in range(170):
        s = rng.uniform(0.0, 1.0)
        t0 = rng.uniform(0.0, 0.16) ** 1.2
        length = rng.uniform(0.05, 0.12)
        t = np.linspace(t0, t0 + length, 8)
        ss = s + np.linspace(0, rng.normal(0, 0.05), 8)
        plate.stroke(part + "_ink", xy(np.clip(ss, 0, 1), t), np.linspace(0.8, 0.2, 8))

    # Cross-hatching across the dark parts, following the margin's curve.
    for t0 in np.arange(0.04, 1.2, 0.011):
        s = np.linspace(0, 1, 500)
        reach = wing.reach(s)
        t = np.full_like(s, t0)
        tone = wing.tone_of(s, t)
        widths = 1.5 * smoothstep(0.5, 0.95, tone) * eye_gap(s, t) * smoothstep(0.22, 0.4, t)
        widths = np.where(t < reach - 0.012, widths, 0)
        plate.stroke(part + "_ink", xy(s, t), widths)

    # Veins: firm lines, thicker at the root.
    for (sa, ta), (sb, tb) in wing.veins:
        u = np.linspace(0, 1, 200)
        ease = u * u * (3 - 2 * u)
        s = sa + (sb - sa) * ease
        tb_eff = np.where(tb >= 1.0, wing.reach(np.array(sb)), tb)
        t = ta + (tb_eff - ta) * u
        widths = (1.5 - 0.6 * t) * np.where(wing.eye_distance(wing.point(s, t)) < 1.0, 0, 1)
        plate.stroke(part + "_ink", xy(s, t), widths)

    # Contour: a firm outer line and a finer one just inside the margin.
    plate.stroke(part + "_ink", outline, 1.7)
    plate.stroke(part + "_mask", outline, 1.7)
    inner_line = xy(s_edge, wing.reach(s_edge) - 0.028)
    plate.stroke(part + "_ink", inner_line, 0.6 * smoothstep(0.02, 0.06, s_edge) * smoothstep(0.98, 0.94, s_edge))

    # Fringe: short hairs outside the margin, dark at the vein ends, pale between them.
    ends = wing.vein_ends
    for s in np.linspace(0.02, 0.98, int(len(margin) / 3)):
        idx = np.clip(np.searchsorted(ends, s) - 1, 0, len(ends) - 2)
        u = (s - ends[idx]) / (ends[idx + 1] - ends[idx])
        if 0.3 < u < 0.7:
            continue
        p = wing.point(np.array(s), np.array(wing.reach(np.array(s))))
        q = wing.point(np.array(s), np.array(wing.reach(np.array(s)) - 0.02))
        d = (p - q) / max(np.hypot(*(p - q)), 1e-9)
        a, b = m(p * [side, 1]), m((p + d * 3.2 / unit) * [side, 1])
        plate.stroke(part + "_ink", np.linspace(a, b, 4), np.array([0.7, 0.6, 0.45, 0.3]))
        plate.stroke(part + "_mask", np.linspace(a, b, 4), np.array([0.7, 0.6, 0.45, 0.3]))

    # Eye-spots, cut as rings around a dark pupil with a spark of light.
    for s, t, r in wing.eyes:
        c = m(wing.point(np.array(s), np.array(t)) * [side, 1])
        radius = r * unit
        plate.stroke(part + "_ink", circle(c, radius), 1.3)
        ring = radius * 0.97
        while ring > radius * 0.74:
            plate.stroke(part + "_ink", circle(c, ring), 0.75)
            ring -= 1.15
        ring = radius * 0.70
        while ring > radius * 0.50:
            plate.stroke(part + "_ink", circle(c, ring), 0.35)
            ring -= 2.3
        for k in range(int(radius * 1.2)):
            a = 2 * math.pi * k / int(radius * 1.2)
            d = np.array([math.cos(a), math.sin(a)])
            plate.stroke(part + "_ink", np.array([c + d * radius * 0.52, c + d * radius * 0.72]), 0.3)
        ring = radius * 0.48
        while ring > radius * 0.30:
            plate.stroke(part + "_ink", circle(c, ring), 0.8)
            ring -= 1.3
        plate.fill(part + "_ink", circle(c, radius * 0.31))
        spark = c + np.array([-0.12, -0.12]) * radius
        plate.fill(part + "_spark", circle(spark, radius * 0.11))
        plate.fill(part + "_spark", circle(c + np.array([0.1, 0.12]) * radius, radius * 0.05))


def _body(plate, m, rng):
    """Thorax, abdomen, head with its eyes, the palps and the clubbed antennae."""
    unit = m.unit
    part = "body"

    def silhouette(centre, half_w, half_h, n=160):
        a = np.linspace(0, 2 * math.pi, n + 1)
        return np.column_stack([centre[0] + half_w * np.sin(a), centre[1] - half_h * np.cos(a)])

    # Abdomen: tapering to the tip, ringed by its segments.
    y = np.linspace(0.0, 0.40, 200)
    u = y / 0.40
    half = 0.031 * (1 - u ** 2.2) ** 0.55 + 0.004
    abdomen = np.vstack([np.column_stack([half, y]), np.column_stack([-half[::-1], y[::-1]])])
    thorax = silhouette((0.0, -0.075), 0.047, 0.078)
    head = silhouette((0.0, -0.158), 0.031, 0.027)
    for shape in (abdomen, thorax, head):
        plate.fill(part + "_mask", m(shape))
        plate.fill(part + "_wash", m(shape), 200)

    # Rounded form: cross lines bowed downwards, heavier towards the sides.
    def bands(y0, y1, half_at, step_px, bow):
        for yy in np.arange(y0, y1, step_px / m.sy):
            hw = half_at(yy)
            if hw <= 0.002:
                continue
            x = np.linspace(-hw, hw, 40)
            pts = np.column_stack([x, yy + bow * hw * (1 - (x / hw) ** 2)])
            widths = 0.35 + 1.1 * np.abs(x / hw) ** 2
            plate.stroke(part + "_ink", m(pts), widths)

    bands(0.005, 0.395, lambda yy: float(np.interp(yy, y, half)) * 0.96, 2.2, 0.35)
    for yy in np.arange(0.03, 0.38, 0.038):   # segment rings
        hw = float(np.interp(yy, y, half))
        x = np.linspace(-hw, hw, 40)
        plate.stroke(part + "_ink", m(np.column_stack([x, yy + 0.4 * hw * (1 - (x / hw) ** 2)])), 1.2)
    bands(-0.15, -0.0, lambda yy: 0.047 * math.sqrt(max(0.0, 1 - ((yy + 0.075) / 0.078) ** 2)) * 0.95, 1.8, 0.25)
    bands(-0.183, -0.132, lambda yy: 0.031 * math.sqrt(max(0.0, 1 - ((yy + 0.158) / 0.027) ** 2)) * 0.9, 1.6, -0.3)

    # Hair on the thorax: short strokes leaning outwards.
    for _ in range(260):
        a = rng.uniform(0, 2 * math.pi)
        base = np.array([0.047 * math.sin(a), -0.075 - 0.078 * math.cos(a)]) * rng.uniform(0.75, 1.02)
        direction = np.array([math.sin(a), -math.cos(a)]) + rng.normal(0, 0.35, 2)
        tip = base + direction / np.hypot(*direction) * rng.uniform(3, 7) / unit
        plate.stroke(part + "_ink", m(np.linspace(base, tip, 5)), np.linspace(0.6, 0.15, 5))

    # Head and its large eyes.
    for shape, w in ((abdomen, 1.4), (thorax, 1.4), (head, 1.2)):
        plate.stroke(part + "_ink", m(shape), w)
    for side in (-1, 1):
        c = m(np.array([side * 0.024, -0.156]))
        radius = 0.0095 * unit
        plate.fill(part + "_ink", circle(c, radius))
        plate.fill(part + "_spark", circle(c + np.array([side * 0.25, -0.3]) * radius, radius * 0.18))

        # Palps: two short curved tufts in front of the head.
        palp = bezier((side * 0.007, -0.178), (side * 0.008, -0.186), (side * 0.007, -0.193), (side * 0.005, -0.198),
                      np.linspace(0, 1, 30))
        plate.stroke(part + "_ink", m(palp), np.linspace(1.1, 0.3, 30))

        # Antenna: a slender shaft with ringed joints, ending in a club.
        t = np.linspace(0, 1, 300)
        shaft = bezier((side * 0.012, -0.180), (side * 0.05, -0.36), (side * 0.13, -0.52), (side * 0.215, -0.595), t)
        plate.stroke(part + "_ink", m(shaft), 1.0)
        pts = m(shaft)
        for k in range(8, len(pts) - 20, 9):
            d = pts[k + 1] - pts[k - 1]
            n = np.array([-d[1], d[0]]) / np.hypot(*d)
            plate.stroke(part + "_ink", np.array([pts[k] - n * 0.9, pts[k] + n * 0.9]), 0.4)
        tip = shaft[-1]
        d = (shaft[-1] - shaft[-25]) / np.hypot(*(shaft[-1] - shaft[-25]))
        n = np.array([-d[1], d[0]])
        centre = tip - d * 0.018
        club = np.array([centre + d * 0.02 * math.cos(a) + n * 0.0075 * math.sin(a)
                         for a in np.linspace(0, 2 * math.pi, 60)])
        plate.fill(part + "_mask", m(club))
        plate.fill(part + "_wash", m(club), 220)
        plate.stroke(part + "_ink", m(club), 1.0)
        for k in np.linspace(-0.014, 0.014, 6):
            wk = 0.0075 * math.sqrt(max(0.0, 1 - (k / 0.02) ** 2))
            plate.stroke(part + "_ink", m(np.array([centre + d * k - n * wk, centre + d * k + n * wk])), 0.7)


def _render(m):
    rng = np.random.default_rng(SEED)
    plate = Plate(WIDTH, BAND_TOP, BAND_HEIGHT)
    fore, hind = forewing(), hindwing()
    for side in (1, -1):
        _wing_lines(plate, "hind", hind, side, m, rng)
    for side in (1, -1):
        _wing_lines(plate, "fore", fore, side, m, rng)
    _body(plate, m, rng)

    # Paint the parts back to front; each hides what lies under its own shape.
    premult = np.zeros((BAND_HEIGHT, WIDTH, 3), np.float32)
    alpha = np.zeros((BAND_HEIGHT, WIDTH), np.float32)
    for part in ("hind", "fore", "body"):
        mask = plate.coverage(part + "_mask")
        tone = gaussian_blur(plate.coverage(part + "_wash"), 1.2)
        tone = np.clip(tone / np.maximum(mask, 1e-3), 0, 1) * (mask > 0)
        spark = plate.coverage(part + "_spark")
        ink = np.clip(plate.coverage(part + "_ink") * (1 - spark), 0, 1)
        wash_a = mask * (0.22 + 0.42 * tone) * (1 - 0.6 * spark)
        wash_c = WASH_PALE * (1 - tone[..., None]) + WASH_DEEP * tone[..., None]
        part_a = ink + wash_a * (1 - ink)
        part_p = INK * ink[..., None] + wash_c * (wash_a * (1 - ink))[..., None]
        under = (1 - np.maximum(mask, ink)) * (1 - part_a)
        premult = premult * under[..., None] + part_p
        alpha = alpha * under + part_a
    return premult, alpha, plate.extent()


def make_butterfly():
    # Design x spans about -1..1 and y about -0.62..0.62. Line widths are in
    # pixels, so the ink's real extent is measured on a drawing and the next
    # drawing is stretched onto the box; the ink ends inside the edge pixels.
    m = Mapping(355.0, 355.0, 0.5 * (LEFT + RIGHT + 1), 0.5 * (TOP + BOTTOM + 1))
    for _ in range(3):
        premult, alpha, (left, top, right, bottom) = _render(m)
        x0, x1 = (left - m.ox) / m.sx, (right - m.ox) / m.sx
        y0, y1 = (top - m.oy) / m.sy, (bottom - m.oy) / m.sy
        sx = (RIGHT + 0.6 - LEFT - 0.4) / (x1 - x0)
        sy = (BOTTOM + 0.6 - TOP - 0.4) / (y1 - y0)
        m = Mapping(sx, sy, LEFT + 0.4 - x0 * sx, TOP + 0.4 - y0 * sy)
    premult, alpha, _ = _render(m)

    rgba = np.zeros((HEIGHT, WIDTH, 4), np.uint8)
    a8 = (np.clip(alpha, 0, 1) * 255 + 0.5).astype(np.uint8)
    colour = premult / np.maximum(alpha, 1e-6)[..., None]
    band = np.dstack([np.clip(colour + 0.5, 0, 255).astype(np.uint8), a8])
    band[a8 == 0] = 0
    rgba[BAND_TOP:BAND_TOP + BAND_HEIGHT] = band
    # Nothing may show outside the drawing's box.
    outside = np.ones((HEIGHT, WIDTH), bool)
    outside[TOP:BOTTOM + 1, LEFT:RIGHT + 1] = False
    rgba[outside] = 0
    return Image.fromarray(rgba, "RGBA")
