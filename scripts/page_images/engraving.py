"""Line-engraving raster: tapered strokes and fills drawn on supersampled
grey layers, then reduced to coverage at the image's own resolution."""

import math

import numpy as np
from PIL import Image, ImageDraw

SUPERSAMPLE = 4


class Plate:
    """A set of named coverage layers over one band of the image.

    Coordinates given to the drawing calls are final image pixels; widths
    are in final pixels too."""

    def __init__(self, width, top, height):
        self.width, self.top, self.height = width, top, height
        self.layers = {}

    def layer(self, name):
        if name not in self.layers:
            self.layers[name] = Image.new(
                "L", (self.width * SUPERSAMPLE, self.height * SUPERSAMPLE), 0)
        return ImageDraw.Draw(self.layers[name])

    def _to_canvas(self, points):
        pts = np.asarray(points, np.float64)
        return np.column_stack([pts[:, 0] * SUPERSAMPLE, (pts[:, 1] - self.top) * SUPERSAMPLE])

    def stroke(self, name, points, widths, shade=255):
        """A line whose width follows `widths` point by point; it breaks
        wherever the width drops under a hair, as a burin lifted."""
        pts = self._to_canvas(points)
        w = np.broadcast_to(np.asarray(widths, np.float64), (len(pts),)) * SUPERSAMPLE
        visible = w >= 0.9
        start = None
        for i in range(len(pts) + 1):
            on = i < len(pts) and visible[i]
            if on and start is None:
                start = i
            elif not on and start is not None:
                self._ribbon(name, pts[start:i], w[start:i], shade)
                start = None

    def _ribbon(self, name, pts, w, shade):
        draw = self.layer(name)
        if len(pts) == 1:
            r = w[0] / 2
            draw.ellipse([pts[0][0] - r, pts[0][1] - r, pts[0][0] + r, pts[0][1] + r], fill=shade)
            return
        tangent = np.gradient(pts, axis=0)
        length = np.hypot(tangent[:, 0], tangent[:, 1])
        length[length == 0] = 1
        normal = np.column_stack([-tangent[:, 1] / length, tangent[:, 0] / length])
        left = pts + normal * (w[:, None] / 2)
        right = pts - normal * (w[:, None] / 2)
        outline = np.vstack([left, right[::-1]])
        draw.polygon([tuple(p) for p in outline], fill=shade)
        # Round ends, so that a line tapers off instead of ending square.
        for p, r in ((pts[0], w[0] / 2), (pts[-1], w[-1] / 2)):
            draw.ellipse([p[0] - r, p[1] - r, p[0] + r, p[1] + r], fill=shade)

    def fill(self, name, points, shade=255):
        pts = self._to_canvas(points)
        self.layer(name).polygon([tuple(p) for p in pts], fill=shade)

    def extent(self):
        """Left, top, right, bottom of everything drawn, in final pixels (to a quarter pixel)."""
        boxes = [img.getbbox() for img in self.layers.values()]
        boxes = [b for b in boxes if b]
        left = min(b[0] for b in boxes) / SUPERSAMPLE
        top = min(b[1] for b in boxes) / SUPERSAMPLE + self.top
        right = max(b[2] for b in boxes) / SUPERSAMPLE
        bottom = max(b[3] for b in boxes) / SUPERSAMPLE + self.top
        return left, top, right, bottom

    def coverage(self, name):
        """The layer at final resolution, 0..1 (zeros if never drawn)."""
        if name not in self.layers:
            return np.zeros((self.height, self.width), np.float32)
        big = np.asarray(self.layers[name], np.float32) / 255.0
        return big.reshape(self.height, SUPERSAMPLE, self.width, SUPERSAMPLE).mean(axis=(1, 3))


def bezier(p0, p1, p2, p3, t):
    """Cubic Bezier points for the parameter array `t` (N,) -> (N, 2)."""
    t = np.asarray(t, np.float64)[..., None]
    p0, p1, p2, p3 = (np.asarray(p, np.float64) for p in (p0, p1, p2, p3))
    u = 1 - t
    return u ** 3 * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t ** 3 * p3


def circle(centre, radius, count=None):
    count = count or max(24, int(2 * math.pi * radius * 2))
    a = np.linspace(0, 2 * math.pi, count + 1)
    return np.column_stack([centre[0] + radius * np.cos(a), centre[1] + radius * np.sin(a)])
