#!/usr/bin/python3
"""Cerenkov angles, photons per ring and pion/kaon separation of the
proximity-focusing aerogel RICH of examples/rich.json.

Runs zqxrays for pions and kaons of 2, 4 and 6 GeV/c along the axis and reads
the photodetector's hits (hits.csv). Each hit is put at the centre of its
pixel (--pixel-mm, default 3 mm), and its Cerenkov angle in the aerogel is
found from its distance R to the track: a photon made at the middle of the
radiator's thickness t travels (t/2) tan(theta) in the aerogel, is refracted
at its exit by n sin(theta) = n_air sin(theta_gap) and crosses the expansion
gap L at theta_gap, R = (t/2) tan(theta) + L tan(theta_gap); n is the
aerogel's index at the mean energy of the detected photons.

Prints per particle and momentum the detected photons per ring (hits within
3 standard deviations of the ring's angle), the single-photon resolution
(the standard deviation of that core) beside its budget, and the pion/kaon
separation in standard deviations of the rings' mean angles. The budget's
terms are carried through the same geometry: the emission point spread
uniformly over the thickness (R varies by t tan(theta) / sqrt(12)), the
dispersion of the index over the detected spectrum (the spread of n(E) of
the hits' energies), and the pixel (R varies by pixel / sqrt(12)). Draws the
hits of one event with its ring (rich-ring.png) and the angle distributions
(rich-angles.png).

  /usr/bin/python3 examples/rich-analysis.py [--zqxrays build/zqxrays] [--events 200]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MASSES = {"pi+": 139.57039, "kaon+": 493.677}  # MeV, Review of Particle Physics 2022
LABELS = {"pi+": "pions", "kaon+": "kaons"}
MOMENTA = (2000.0, 4000.0, 6000.0)  # MeV/c
CORE = 3.0  # the ring's hits: within this many standard deviations


def material(setup, name):
    for entry in setup["materials"]:
        if entry.get("name", entry.get("nist")) == name:
            return entry
    raise SystemExit(f"no material {name}")


class Geometry:
    """The radiator (first layer), the gap and the refraction at their face."""

    def __init__(self, setup, pixel):
        radiator, gap = setup["layers"][0], setup["layers"][1]
        self.thickness = radiator["thickness_mm"]
        self.gap = gap["thickness_mm"]
        self.pixel = pixel
        index = material(setup, radiator["material"])["properties"]["RINDEX"]
        self.energies = np.array(index["energies_eV"])
        self.indices = np.array(index["values"])
        air = material(setup, gap["material"])["properties"]["RINDEX"]
        self.n_air = float(np.mean(air["values"]))

    def index(self, energy):
        return np.interp(energy, self.energies, self.indices)

    def radius(self, theta, n, depth):
        """R of a photon at angle theta in aerogel of index n made `depth` before its exit."""
        sin_gap = np.clip(n * np.sin(theta) / self.n_air, 0.0, 1.0 - 1e-12)
        return depth * np.tan(theta) + self.gap * np.tan(np.arcsin(sin_gap))

    def angle(self, radius, n):
        """The angle theta whose photon from mid-radiator reaches the radius (bisection)."""
        lo = np.zeros_like(radius)
        hi = np.full_like(radius, np.arcsin(self.n_air / n) - 1e-9)
        for _ in range(60):
            mid = 0.5 * (lo + hi)
            far = self.radius(mid, n, 0.5 * self.thickness) > radius
            hi = np.where(far, mid, hi)
            lo = np.where(far, lo, mid)
        return 0.5 * (lo + hi)

    def budget(self, theta, n, sigma_n):
        """Single-photon resolution terms (rad): emission point, dispersion, pixel."""
        step = 1e-6
        slope = (self.radius(theta + step, n, 0.5 * self.thickness) -
                 self.radius(theta - step, n, 0.5 * self.thickness)) / (2 * step)
        emission = self.thickness * np.tan(theta) / np.sqrt(12.0) / slope
        pixel = self.pixel / np.sqrt(12.0) / slope
        # A photon of index n + dn at the same speed: its angle and its refraction change.
        beta = 1.0 / (n * np.cos(theta))
        shifted = np.arccos(1.0 / (beta * (n + step)))
        moved = self.radius(shifted, n + step, 0.5 * self.thickness)
        dispersion = abs(self.angle(np.array([moved]), n)[0] - theta) / step * sigma_n
        return emission, dispersion, pixel


def run(zqxrays, setup, particle, momentum, events, folder):
    """The hits of a run: event, x, y (mm), energy (eV)."""
    mass = MASSES[particle]
    setup["gun"]["particle"] = particle
    setup["gun"]["kinetic_energy_MeV"] = float(np.hypot(momentum, mass) - mass)
    setup["output"] = {"hits": {"format": "csv"}}
    path = os.path.join(folder, "config.json")
    with open(path, "w") as f:
        json.dump(setup, f)
    out = os.path.join(folder, "out")
    subprocess.run([zqxrays, "run", path, "--events", str(events), "--output", out], check=True,
                   stdout=subprocess.DEVNULL)
    hits = np.genfromtxt(os.path.join(out, "hits.csv"), delimiter=",", names=True, dtype=None,
                         encoding="utf-8")
    return np.atleast_1d(hits)


def core(angles):
    """Mean and standard deviation of the core: clipped at CORE sigma until stable, the
    clipped spread corrected to the Gaussian's (a 3-sigma cut keeps 0.9866 of it)."""
    mean, sigma = np.median(angles), np.std(angles)
    for _ in range(30):
        inside = angles[np.abs(angles - mean) < CORE * sigma]
        mean, sigma = inside.mean(), inside.std() / 0.9866
    return mean, sigma


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zqxrays", default=os.path.join(HERE, "..", "build", "zqxrays"))
    parser.add_argument("--config", default=os.path.join(HERE, "rich.json"))
    parser.add_argument("--events", type=int, default=200, help="per particle and momentum")
    parser.add_argument("--pixel-mm", type=float, default=3.0)
    parser.add_argument("--output", default=".", help="folder for the PNG files")
    args = parser.parse_args()

    with open(args.config) as f:
        setup = json.load(f)
    geometry = Geometry(setup, args.pixel_mm)
    results = {}
    with tempfile.TemporaryDirectory() as folder:
        for particle in MASSES:
            for momentum in MOMENTA:
                hits = run(args.zqxrays, setup, particle, momentum, args.events, folder)
                results[particle, momentum] = hits
    print(f"{geometry.thickness:g} mm aerogel, {geometry.gap:g} mm gap, "
          f"{args.pixel_mm:g} mm pixels, {args.events} events per row")
    print("particle  p(GeV/c)  theta(mrad) expected  photons/ring  sigma_1(mrad) | budget: "
          "emission dispersion pixel total (mrad)  measured/budget")
    rings = {}
    for (particle, momentum), hits in results.items():
        p = args.pixel_mm
        x = (np.floor(hits["x_mm"] / p) + 0.5) * p
        y = (np.floor(hits["y_mm"] / p) + 0.5) * p
        n_hits = geometry.index(hits["energy_eV"])
        n = float(np.mean(n_hits))
        theta = geometry.angle(np.hypot(x, y), n)
        beta = momentum / np.hypot(momentum, MASSES[particle])
        expected = np.arccos(1.0 / (beta * n))
        mean, sigma = core(theta)
        inside = np.abs(theta - mean) < CORE * sigma
        per_event = np.bincount(hits["event"][inside], minlength=args.events)
        sums = np.bincount(hits["event"][inside], weights=theta[inside], minlength=args.events)
        seen = per_event > 0
        ring_angles = sums[seen] / per_event[seen]
        terms = geometry.budget(expected, n, float(np.std(n_hits)))
        total = float(np.sqrt(np.sum(np.square(terms))))
        rings[particle, momentum] = (ring_angles, theta, inside, x, y, hits["event"], mean)
        print(f"{LABELS[particle]:8s}  {momentum / 1e3:5.0f}     {mean * 1e3:6.1f}  "
              f"{expected * 1e3:6.1f}     {per_event.mean():6.1f}        {sigma * 1e3:5.2f}     "
              f"|  {terms[0] * 1e3:5.2f}    {terms[1] * 1e3:5.2f}    {terms[2] * 1e3:5.2f}  "
              f"{total * 1e3:5.2f}          {sigma / total:5.2f}")
    print("pion/kaon separation (difference of the rings' mean angles over their spread):")
    for momentum in MOMENTA:
        pions, kaons = rings["pi+", momentum][0], rings["kaon+", momentum][0]
        spread = np.sqrt(0.5 * (pions.var() + kaons.var()))
        print(f"  {momentum / 1e3:g} GeV/c: {(pions.mean() - kaons.mean()) / spread:5.1f} sigma "
              f"(rings {pions.mean() * 1e3:.1f} and {kaons.mean() * 1e3:.1f} mrad, "
              f"spread {spread * 1e3:.2f} mrad)")

    os.makedirs(args.output, exist_ok=True)
    ring_angles, theta, inside, x, y, events, mean = rings["pi+", 4000.0]
    event = events[0]
    mine = events == event
    fig, ax = plt.subplots(figsize=(5.5, 5.5))
    ax.scatter(x[mine & inside], y[mine & inside], s=25, marker="s", label="ring hits (pixels)")
    ax.scatter(x[mine & ~inside], y[mine & ~inside], s=25, marker="x", color="C3",
               label="outside the ring")
    radius = geometry.radius(mean, float(np.mean(geometry.indices)), 0.5 * geometry.thickness)
    phi = np.linspace(0, 2 * np.pi, 200)
    ax.plot(radius * np.cos(phi), radius * np.sin(phi), color="k", lw=0.8,
            label=f"mean ring, {mean * 1e3:.0f} mrad")
    ax.set_aspect("equal")
    ax.set_xlabel("x (mm)")
    ax.set_ylabel("y (mm)")
    ax.set_title(f"one 4 GeV/c pion (event {event}), {args.pixel_mm:g} mm pixels", fontsize=9)
    ax.legend(fontsize=8, loc="center")
    fig.tight_layout()
    fig.savefig(os.path.join(args.output, "rich-ring.png"), dpi=110)

    fig, axes = plt.subplots(1, len(MOMENTA), figsize=(12, 3.8), sharey=True)
    bins = np.linspace(0.12, 0.40, 71)
    for ax, momentum in zip(axes, MOMENTA):
        for i, particle in enumerate(MASSES):
            theta = rings[particle, momentum][1]
            ax.hist(theta, bins=bins, histtype="step", color=f"C{i}", label=LABELS[particle])
        ax.set_yscale("log")
        ax.set_xlabel("Cerenkov angle per hit (rad)")
        ax.set_title(f"{momentum / 1e3:g} GeV/c", fontsize=9)
    axes[0].set_ylabel(f"hits in {args.events} events")
    axes[0].legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(args.output, "rich-angles.png"), dpi=110)
    return 0


if __name__ == "__main__":
    sys.exit(main())
