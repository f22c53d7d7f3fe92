"""The background sheet: warm beige paper, toned with age, with water stains,
foxing spots, fibres and fine cracks."""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

from .noise import fractal_noise, gaussian_blur, smoothstep, value_noise

WIDTH, HEIGHT = 800, 600
SEED = 1907

FRESH = np.array([236, 219, 186], np.float32)   # the sheet where it kept its colour
AGED = np.array([214, 181, 132], np.float32)    # toned by light and time
STAIN = np.array([0.86, 0.74, 0.58], np.float32)  # brown multiply of a water stain
TIDE = np.array([0.80, 0.62, 0.40], np.float32)   # its darker drying edge
FOX = np.array([0.78, 0.58, 0.40], np.float32)    # rust-brown foxing spot
DIRT = np.array([0.62, 0.50, 0.38], np.float32)   # grime settled in a crack


def _tint(rgb, factor, amount):
    """Multiplies `rgb` towards `factor` by `amount` (an HxW weight, 0..1)."""
    return rgb * (1.0 - amount[..., None] * (1.0 - factor))


def _age_tone(rng):
    """0 for fresh paper, 1 for fully toned: blotchy, and darker towards the edges."""
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    nx, ny = (x / (WIDTH - 1)) * 2 - 1, (y / (HEIGHT - 1)) * 2 - 1
    edge = np.maximum(np.abs(nx) ** 5, np.abs(ny) ** 5)
    blotch = fractal_noise(rng, HEIGHT, WIDTH, 220, octaves=5, persistence=0.55)
    return np.clip(0.35 + 0.7 * blotch + 0.7 * edge, 0.0, 1.0)


def _water_stains(rng):
    """Weights of the stains' bodies and their tide lines.

    Each stain is the region where a wobbly field falls under 1: its outline
    wanders like a spill that dried, not like a drawn circle."""
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    body = np.zeros((HEIGHT, WIDTH), np.float32)
    tide = np.zeros((HEIGHT, WIDTH), np.float32)
    # Centre x, centre y, radius, aspect, strength, tide line: spread so that
    # the band the page shows (the middle third of the rows) crosses several.
    stains = [(110, 270, 130, 0.7, 0.9, 1.0), (650, 330, 170, 0.55, 0.7, 0.8),
              (420, 80, 110, 0.8, 0.5, 0.0), (300, 520, 120, 0.9, 0.6, 0.6),
              (760, 40, 90, 0.9, 0.45, 0.0), (560, 590, 80, 0.7, 0.4, 0.0),
              (330, 300, 42, 1.0, 0.5, 0.9)]
    for cx, cy, radius, aspect, strength, tide_line in stains:
        wobble = fractal_noise(rng, HEIGHT, WIDTH, radius * 1.1, octaves=5, persistence=0.5)
        d = np.hypot((x - cx) / radius, (y - cy) / (radius * aspect)) + 0.5 * wobble
        inside = smoothstep(1.0, 0.55, d)
        # The tide line is where the drying edge left its pigment: a sharp
        # outer edge fading inwards, stronger in some places than in others,
        # with a fainter ring where the edge once paused.
        px = (d - 1.0) * radius
        rim = np.where(px > 0, np.exp(-(px / 1.2) ** 2), np.exp(np.minimum(px, 0) / 5.0))
        rim *= 0.55 + 0.45 * smoothstep(-0.6, 0.6, value_noise(rng, HEIGHT, WIDTH, 35))
        inner_px = (d - 0.84) * radius
        rim += 0.35 * np.where(inner_px > 0, np.exp(-(inner_px / 1.0) ** 2), np.exp(np.minimum(inner_px, 0) / 3.0)) \
            * smoothstep(-0.2, 0.6, value_noise(rng, HEIGHT, WIDTH, 30))
        mottled = 0.6 + 0.4 * smoothstep(-1, 1, fractal_noise(rng, HEIGHT, WIDTH, 24, octaves=3))
        body = np.maximum(body, strength * 0.6 * inside * mottled)
        tide = np.maximum(tide, tide_line * strength * rim)
    # Broad, soft browning with no edge at all: where damp once sat for long.
    browning = smoothstep(0.15, 0.75, fractal_noise(rng, HEIGHT, WIDTH, 180, octaves=5, persistence=0.6))
    body = np.maximum(body, 0.35 * browning)
    return body, np.clip(tide, 0.0, 1.0)


def _foxing(rng):
    """Small rust-brown spots, some in loose clusters, with darker cores."""
    spots = Image.new("L", (WIDTH * 2, HEIGHT * 2), 0)
    draw = ImageDraw.Draw(spots)
    centres = [(rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT)) for _ in range(70)]
    clusters = [(rng.uniform(60, WIDTH - 60), rng.uniform(150, HEIGHT - 150)) for _ in range(5)]
    for cx, cy in clusters:
        for _ in range(14):
            centres.append((cx + rng.normal(0, 22), cy + rng.normal(0, 16)))
    for cx, cy in centres:
        radius = 2 * rng.uniform(0.6, 1.0) * (1 + 4 * rng.random() ** 4)
        shade = int(rng.uniform(90, 200))
        draw.ellipse([2 * cx - radius, 2 * cy - radius * 0.85,
                      2 * cx + radius, 2 * cy + radius * 0.85], fill=shade)
    soft = np.asarray(spots.filter(ImageFilter.GaussianBlur(2.2)), np.float32) / 255.0
    sharp = np.asarray(spots.filter(ImageFilter.GaussianBlur(0.8)), np.float32) / 255.0
    both = np.maximum(soft * 1.4, sharp)
    both = both.reshape(HEIGHT, 2, WIDTH, 2).mean(axis=(1, 3))
    return np.clip(both, 0.0, 1.0)


def _walk(rng, draw, x, y, angle, steps, width, depth):
    """One crack: a jittered walk that thins out and now and then splits."""
    points = [(x, y)]
    for i in range(steps):
        angle += rng.normal(0.0, 0.06)
        x += 3.0 * math.cos(angle)
        y += 3.0 * math.sin(angle)
        points.append((x, y))
        if depth < 1 and rng.random() < 0.02:
            side = 1 if rng.random() < 0.5 else -1
            _walk(rng, draw, x, y, angle + side * rng.uniform(0.35, 0.8),
                  int((steps - i) * rng.uniform(0.2, 0.5)), max(1, width - 1), depth + 1)
    # Taper: full strength in the middle of the walk, faint at its ends.
    n = len(points)
    for i in range(n - 1):
        fade = math.sin(math.pi * (i + 0.5) / n) ** 0.6
        draw.line([points[i], points[i + 1]], fill=int(255 * fade), width=width)


def _cracks(rng):
    """Fine cracks (line weight) and the grime that gathered around them."""
    scale = 3
    canvas = Image.new("L", (WIDTH * scale, HEIGHT * scale), 0)
    draw = ImageDraw.Draw(canvas)
    starts = [(rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT)) for _ in range(8)]
    starts += [(rng.uniform(0, WIDTH), rng.uniform(200, 400)) for _ in range(4)]
    for sx, sy in starts:
        _walk(rng, draw, sx * scale, sy * scale, rng.uniform(0, 2 * math.pi),
              int(rng.uniform(30, 120)), 2, 0)
    line = np.asarray(canvas, np.float32).reshape(HEIGHT, scale, WIDTH, scale).mean(axis=(1, 3)) / 255.0
    grime = np.asarray(canvas.filter(ImageFilter.GaussianBlur(6)), np.float32)
    grime = grime.reshape(HEIGHT, scale, WIDTH, scale).mean(axis=(1, 3)) / 255.0
    return np.clip(line * 1.6, 0, 1), np.clip(grime * 2.5, 0, 1)


def _craquelure(rng):
    """Patches of hairline cracks around small irregular cells, as a sheet
    that dried out and was flexed; the cells' borders are found as the places
    nearly as close to a second seed point as to the nearest one."""
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float32)
    # Jagged borders: displace the sampling point with fine noise.
    x = x + 2.2 * fractal_noise(rng, HEIGHT, WIDTH, 10, octaves=3)
    y = y + 2.2 * fractal_noise(rng, HEIGHT, WIDTH, 10, octaves=3)
    seeds = np.column_stack([rng.uniform(-20, WIDTH + 20, 900), rng.uniform(-20, HEIGHT + 20, 900)])
    nearest = np.full((HEIGHT, WIDTH), np.inf, np.float32)
    second = np.full((HEIGHT, WIDTH), np.inf, np.float32)
    for sx, sy in seeds.astype(np.float32):
        d = np.hypot(x - sx, y - sy)
        second = np.minimum(second, np.maximum(nearest, d))
        nearest = np.minimum(nearest, d)
    border = np.exp(-((second - nearest) / 0.9) ** 2)
    # Only in patches, and broken along their length.
    patches = smoothstep(0.05, 0.45, fractal_noise(rng, HEIGHT, WIDTH, 150, octaves=4))
    broken = smoothstep(-0.2, 0.5, value_noise(rng, HEIGHT, WIDTH, 14))
    return border * patches * broken


def _fibres(rng):
    """Short curled fibres laid in the sheet: some darker, some lighter than the pulp."""
    scale = 2
    dark = Image.new("L", (WIDTH * scale, HEIGHT * scale), 0)
    light = Image.new("L", (WIDTH * scale, HEIGHT * scale), 0)
    for layer, count in ((dark, 900), (light, 700)):
        draw = ImageDraw.Draw(layer)
        for _ in range(count):
            x, y = rng.uniform(0, WIDTH * scale), rng.uniform(0, HEIGHT * scale)
            angle = rng.uniform(0, 2 * math.pi)
            bend = rng.normal(0, 0.12)
            points = [(x, y)]
            for _ in range(int(rng.uniform(4, 18))):
                angle += bend
                x += 3 * math.cos(angle)
                y += 3 * math.sin(angle)
                points.append((x, y))
            draw.line(points, fill=int(rng.uniform(60, 160)), width=1)

    def down(img):
        a = np.asarray(img.filter(ImageFilter.GaussianBlur(0.7)), np.float32) / 255.0
        return a.reshape(HEIGHT, scale, WIDTH, scale).mean(axis=(1, 3))
    return down(dark), down(light)


def make_paper():
    rng = np.random.default_rng(SEED)
    age = _age_tone(rng)
    rgb = FRESH * (1 - age[..., None]) + AGED * age[..., None]

    # Pulp: cloudy formation and a fine grain.
    cloud = fractal_noise(rng, HEIGHT, WIDTH, 48, octaves=4, persistence=0.6)
    grain = gaussian_blur(rng.normal(0, 1, (HEIGHT, WIDTH)).astype(np.float32), 0.6)
    rgb *= (1.0 + 0.035 * cloud + 0.03 * grain)[..., None]

    dark_fibres, light_fibres = _fibres(rng)
    rgb = _tint(rgb, np.array([0.80, 0.72, 0.62], np.float32), 0.35 * dark_fibres)
    rgb += (255.0 - rgb) * (0.25 * light_fibres)[..., None]

    body, tide = _water_stains(rng)
    rgb = _tint(rgb, STAIN, body)
    rgb = _tint(rgb, TIDE, 0.6 * tide)

    rgb = _tint(rgb, FOX, _foxing(rng))

    line, grime = _cracks(rng)
    line = np.maximum(line, 0.65 * _craquelure(rng))
    rgb = _tint(rgb, DIRT, 0.18 * grime)
    # A crack's lip catches light on one side: a faint bright line beside the dark one.
    lip = np.roll(np.roll(line, 1, axis=0), 1, axis=1)
    rgb += (255.0 - rgb) * (0.22 * lip * (1 - line))[..., None]
    rgb = _tint(rgb, np.array([0.50, 0.38, 0.26], np.float32), 0.5 * line)

    return Image.fromarray(np.clip(rgb + 0.5, 0, 255).astype(np.uint8), "RGB")
