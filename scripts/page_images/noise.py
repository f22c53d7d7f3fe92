"""Smooth random fields for the paper and the wing washes."""

import math

import numpy as np
from PIL import Image


def value_noise(rng, height, width, cell):
    """Bicubic-smoothed random lattice, roughly -1..1, one lattice point per `cell` pixels."""
    gh, gw = height // cell + 4, width // cell + 4
    lattice = (rng.random((gh, gw)) * 2.0 - 1.0).astype(np.float32)
    big = Image.fromarray(lattice, mode="F").resize((gw * cell, gh * cell), Image.BICUBIC)
    field = np.asarray(big, dtype=np.float32)
    return field[cell:cell + height, cell:cell + width]


def fractal_noise(rng, height, width, cell, octaves=4, persistence=0.5):
    """Sum of value-noise octaves, each half the cell size of the last, scaled back to about -1..1."""
    total = np.zeros((height, width), np.float32)
    amplitude, norm = 1.0, 0.0
    for _ in range(octaves):
        total += amplitude * value_noise(rng, height, width, max(2, int(cell)))
        norm += amplitude
        amplitude *= persistence
        cell /= 2.0
    return total / norm


def smoothstep(edge0, edge1, x):
    t = np.clip((x - edge0) / (edge1 - edge0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def gaussian_blur(field, sigma):
    """Separable Gaussian blur of a float array, edges extended."""
    radius = max(1, int(math.ceil(3 * sigma)))
    taps = np.exp(-0.5 * (np.arange(-radius, radius + 1) / sigma) ** 2).astype(np.float32)
    taps /= taps.sum()
    padded = np.pad(field, radius, mode="edge")
    rows = sum(taps[i] * padded[:, i:i + field.shape[1]] for i in range(2 * radius + 1))
    return sum(taps[i] * rows[i:i + field.shape[0], :] for i in range(2 * radius + 1))
