#!/usr/bin/python3
"""Photoelectrons per particle of the threshold Cerenkov counter of
examples/cerenkov-counter.json against the particle's momentum.

Runs zqxrays for pions, kaons and protons at momenta from 0.2 to 8 GeV/c,
reads the photons detected per event on the photocathode (summary.json) and
plots them with each particle's threshold, where 1 / (beta n) = 1, that is
p = m / sqrt(n^2 - 1), and the Frank-Tamm expectation
N(p) = N_max (1 - 1 / (beta n)^2) / (1 - 1 / n^2) scaled to the highest point
of each particle. Writes cerenkov-counter.png.

The photons refract and reflect at the radiator's faces and reach the
photocathode by Fresnel's equations; for pions at a few momenta the script
also prints the photoelectrons of the same run with "optical_boundaries"
false (every photon crossing every face in a straight line, as the transport
did before boundaries were modelled) beside them.

  /usr/bin/python3 examples/cerenkov-counter-analysis.py [--zqxrays build/zqxrays] [--events 100]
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
import matplotlib.ticker  # noqa: E402
import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
MASSES = {"pi+": 139.57039, "kaon+": 493.677, "proton": 938.27209}  # MeV
LABELS = {"pi+": "pions", "kaon+": "kaons", "proton": "protons"}


def detected(zqxrays, setup, particle, momentum, events, folder):
    """Photoelectrons per event for the particle at the momentum (MeV/c)."""
    mass = MASSES[particle]
    setup["gun"]["particle"] = particle
    setup["gun"]["kinetic_energy_MeV"] = float(np.hypot(momentum, mass) - mass)
    path = os.path.join(folder, "config.json")
    with open(path, "w") as f:
        json.dump(setup, f)
    out = os.path.join(folder, "out")
    subprocess.run([zqxrays, "run", path, "--events", str(events), "--output", out], check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(out, "summary.json")) as f:
        summary = json.load(f)
    detector = summary["layers"]["photodetectors"][0]
    return detector["detected_per_event_mean"], detector["detected_per_event_rms"]


def boundaries_compared(zqxrays, setup, events, folder):
    """Prints the pions' photoelectrons with and without the boundaries."""
    print("pions: photoelectrons per particle with boundaries (Fresnel) / straight lines")
    for momentum in (1000.0, 3000.0, 8000.0):
        counts = []
        for boundaries in (True, False):
            changed = json.loads(json.dumps(setup))
            changed.setdefault("transport", {})["optical_boundaries"] = boundaries
            counts.append(detected(zqxrays, changed, "pi+", momentum, events, folder))
        (with_mean, with_rms), (straight_mean, straight_rms) = counts
        error = np.hypot(with_rms, straight_rms) / np.sqrt(events)
        print(f"  {momentum / 1e3:g} GeV/c: {with_mean:.2f} / {straight_mean:.2f} "
              f"(difference {with_mean - straight_mean:+.2f} +- {error:.2f})")


def radiator_index(setup):
    """The refractive index of the radiator layer (the first layer), taken as
    constant: its mean over the RINDEX table."""
    radiator = setup["layers"][0]["material"]
    for material in setup["materials"]:
        if material.get("name") == radiator:
            return float(np.mean(material["properties"]["RINDEX"]["values"]))
    raise SystemExit(f"no RINDEX for the radiator material {radiator}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zqxrays", default=os.path.join(HERE, "..", "build", "zqxrays"))
    parser.add_argument("--config", default=os.path.join(HERE, "cerenkov-counter.json"))
    parser.add_argument("--events", type=int, default=100, help="per particle and momentum")
    parser.add_argument("--output", default=".", help="folder for the PNG file")
    args = parser.parse_args()

    with open(args.config) as f:
        setup = json.load(f)
    n = radiator_index(setup)
    momenta = np.geomspace(200.0, 8000.0, 25)  # MeV/c
    fig, ax = plt.subplots(figsize=(7, 4.5))
    with tempfile.TemporaryDirectory() as folder:
        for i, particle in enumerate(MASSES):
            mass = MASSES[particle]
            threshold = mass / np.sqrt(n * n - 1.0)
            counts = np.array([detected(args.zqxrays, setup, particle, p, args.events, folder)
                               for p in momenta])
            color = f"C{i}"
            ax.errorbar(momenta / 1e3, counts[:, 0], yerr=counts[:, 1] / np.sqrt(args.events),
                        fmt="o", ms=3, color=color, label=LABELS[particle])
            fine = np.geomspace(momenta[0], momenta[-1], 400)
            beta = fine / np.hypot(fine, mass)
            shape = np.maximum(1.0 - 1.0 / (beta * n) ** 2, 0.0) / (1.0 - 1.0 / n ** 2)
            top = momenta[-1] / np.hypot(momenta[-1], mass)
            scale = counts[-1, 0] / max(1.0 - 1.0 / (top * n) ** 2, 1e-12) * (1.0 - 1.0 / n ** 2)
            ax.plot(fine / 1e3, scale * shape, color=color, lw=0.8)
            ax.axvline(threshold / 1e3, color=color, ls="--", lw=0.8)
            print(f"{LABELS[particle]:8s} threshold {threshold / 1e3:.3f} GeV/c; photoelectrons at "
                  f"{momenta[-1] / 1e3:g} GeV/c: {counts[-1, 0]:.1f}")
        boundaries_compared(args.zqxrays, setup, args.events, folder)
    ax.set_xscale("log")
    ax.set_xticks([0.2, 0.5, 1, 2, 4, 8])
    ax.xaxis.set_major_formatter(matplotlib.ticker.ScalarFormatter())
    ax.set_xlabel("momentum (GeV/c)")
    ax.set_ylabel("photoelectrons per particle")
    ax.set_title(f"{setup['layers'][0]['thickness_mm']:g} mm radiator of n = {n:g} before a "
                 f"photocathode; dashed: thresholds 1/(beta n) = 1; lines: Frank-Tamm",
                 fontsize=8)
    ax.legend()
    fig.tight_layout()
    os.makedirs(args.output, exist_ok=True)
    fig.savefig(os.path.join(args.output, "cerenkov-counter.png"), dpi=110)
    return 0


if __name__ == "__main__":
    sys.exit(main())
