#!/usr/bin/python3
"""Pion rejection of the transition-radiation detector of examples/trd.json.

Runs zqxrays on the set-up for electrons and for pions of 1, 2 and 4 GeV/c,
reads the charge read out per event in each of the six xenon chambers
(events.csv, in keV-equivalent at the mean gain: the photo-absorption
ionisation of the 3 cm of gas, the absorbed XTR, the pairs' Fano statistics,
the Polya gain and the noise of the chambers' read-out) and builds the
likelihood of the electron hypothesis from the per-chamber charge spectra of
one half of the events, applied to the other half. Prints, per momentum, the
pion efficiency at 90 % electron efficiency with its statistical error, the
mean number of XTR photons absorbed per chamber and the time the runs took;
writes trd-deposits.png (charge spectra of one chamber, both particles, at
the middle momentum) and trd-likelihood.png (the likelihoods there, with the
cut).

--resolution r smears every charge by a further factor 1 + r g (g a standard
normal number, clamped at 0), for studies of what the simulation leaves out;
it is 0 by default: the chambers' signal is the simulated one.

  /usr/bin/python3 examples/trd-analysis.py [--zqxrays build/zqxrays] [--events 20000]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ELECTRON_EFFICIENCY = 0.90


def run(zqxrays, config, particle, momentum, events, seed, folder):
    """Runs the set-up with the gun changed to `particle` of `momentum` (MeV)
    and returns the per-event charges (keV-equivalent) of the sensitive
    layers, their names and their absorbed XTR photons."""
    with open(config) as f:
        setup = json.load(f)
    mass = {"e-": 0.51099895, "pi-": 139.57039, "pi+": 139.57039}[particle]
    setup["gun"]["particle"] = particle
    setup["gun"]["kinetic_energy_MeV"] = np.hypot(momentum, mass) - mass
    path = os.path.join(folder, particle + ".json")
    with open(path, "w") as f:
        json.dump(setup, f)
    out = os.path.join(folder, f"{particle}-{momentum:g}")
    done = subprocess.run([zqxrays, "run", path, "--events", str(events), "--seed", str(seed),
                           "--output", out], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)
    if done.returncode != 0:  # the pions' warning that they make no XTR is expected
        sys.exit(done.stderr)
    table = np.genfromtxt(os.path.join(out, "events.csv"), delimiter=",", names=True)
    columns = [n for n in table.dtype.names if n.endswith("_charge_keV")]
    chambers = [n[:-len("_charge_keV")] for n in columns]
    absorbed = np.column_stack([table[c + "_xtr_absorbed"] for c in chambers])
    return np.column_stack([table[n] for n in columns]), chambers, absorbed


def log_likelihoods(train_e, train_pi, sample, edges):
    """Sum over chambers of the log of each hypothesis' deposit density (from
    the training samples, histograms on `edges`, a count of 0.5 where a bin
    is empty) at the sample's deposits."""
    total_e = np.zeros(len(sample))
    total_pi = np.zeros(len(sample))
    for layer in range(sample.shape[1]):
        bins = np.clip(np.digitize(sample[:, layer], edges) - 1, 0, len(edges) - 2)
        for train, total in ((train_e, total_e), (train_pi, total_pi)):
            counts, _ = np.histogram(np.clip(train[:, layer], edges[0], edges[-1]), edges)
            density = np.maximum(counts, 0.5) / (counts.sum() * np.diff(edges))
            total += np.log(density[bins])
    return total_e, total_pi


def measured(charges, resolution, rng):
    """Each charge times 1 + resolution * g, at least 0 (unchanged for 0)."""
    if resolution == 0.0:
        return charges
    return np.maximum(charges * (1.0 + resolution * rng.standard_normal(charges.shape)), 0.0)


def pion_efficiency(electrons, pions):
    """Likelihood from the first half of both samples, applied to the second
    halves: the pion efficiency at the cut that keeps ELECTRON_EFFICIENCY of
    the electrons, its statistical error, the cut and both likelihoods."""
    half = len(electrons) // 2
    # Log-spaced signal bins from 0.5 keV to 1 MeV; signals beyond go to the end bins.
    edges = np.geomspace(0.5, 1000.0, 61)
    le, lp = log_likelihoods(electrons[:half], pions[:half], electrons[half:], edges)
    ratio_e = 1.0 / (1.0 + np.exp(lp - le))
    le, lp = log_likelihoods(electrons[:half], pions[:half], pions[half:], edges)
    ratio_pi = 1.0 / (1.0 + np.exp(lp - le))
    cut = np.quantile(ratio_e, 1.0 - ELECTRON_EFFICIENCY)
    passed = np.count_nonzero(ratio_pi > cut)
    return (passed / len(ratio_pi), np.sqrt(max(passed, 1)) / len(ratio_pi), cut, ratio_e,
            ratio_pi)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zqxrays", default=os.path.join(HERE, "..", "build", "zqxrays"))
    parser.add_argument("--config", default=os.path.join(HERE, "trd.json"))
    parser.add_argument("--momenta", type=float, nargs="+", default=[1000.0, 2000.0, 4000.0],
                        help="MeV/c")
    parser.add_argument("--events", type=int, default=20000, help="per particle")
    parser.add_argument("--resolution", type=float, default=0.0,
                        help="further relative smearing of the charges (default 0: none)")
    parser.add_argument("--output", default=".", help="folder for the PNG files")
    args = parser.parse_args()

    rng = np.random.default_rng(12345)
    shown = None
    with tempfile.TemporaryDirectory() as folder:
        for momentum in args.momenta:
            start = time.monotonic()
            electrons, chambers, xtr_e = run(args.zqxrays, args.config, "e-", momentum,
                                             args.events, 1, folder)
            pions, _, xtr_pi = run(args.zqxrays, args.config, "pi-", momentum, args.events, 2,
                                   folder)
            seconds = time.monotonic() - start
            signal_e = measured(electrons, args.resolution, rng)
            signal_pi = measured(pions, args.resolution, rng)
            efficiency, error, cut, ratio_e, ratio_pi = pion_efficiency(signal_e, signal_pi)
            print(f"{momentum / 1e3:g} GeV/c: pion efficiency at {ELECTRON_EFFICIENCY:.0%} "
                  f"electron efficiency {efficiency:.2%} +- {error:.2%} "
                  f"(rejection {1 / max(efficiency, 1e-9):.0f}); XTR photons absorbed per "
                  f"chamber: electrons {xtr_e.mean():.2f}, pions {xtr_pi.mean():.3f}; mean "
                  f"charge per chamber: electrons {electrons.mean():.1f} keV, pions "
                  f"{pions.mean():.1f} keV; runs {seconds:.1f} s")
            if shown is None or momentum == sorted(args.momenta)[len(args.momenta) // 2]:
                shown = (momentum, signal_e, signal_pi, efficiency, cut, ratio_e, ratio_pi)
    print(f"{len(chambers)} chambers, {args.events // 2} test events per particle"
          + (f", charges smeared by a further {args.resolution:.0%}" if args.resolution else ""))
    momentum, signal_e, signal_pi, efficiency, cut, ratio_e, ratio_pi = shown

    os.makedirs(args.output, exist_ok=True)
    fig, ax = plt.subplots(figsize=(7, 4.5))
    spectrum = np.linspace(0.0, 80.0, 81)  # keV
    for signal, label, color in ((signal_e, "electrons (ionisation + absorbed XTR)", "C0"),
                                 (signal_pi, "pions (ionisation)", "C1")):
        ax.hist(np.clip(signal[:, 0], 0, spectrum[-1]), spectrum, histtype="step", density=True,
                color=color, label=label)
    ax.set_xlabel(f"charge of {chambers[0]} (keV-equivalent; the last bin holds everything above)")
    ax.set_ylabel("events per keV (normalised)")
    ax.set_yscale("log")
    ax.set_title(f"TRD chamber, 3 cm Xe/CO2 85/15 behind a polypropylene radiator, "
                 f"{momentum / 1e3:g} GeV/c", fontsize=9)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(args.output, "trd-deposits.png"), dpi=110)

    fig, ax = plt.subplots(figsize=(7, 4.5))
    bins = np.linspace(0.0, 1.0, 51)
    ax.hist(ratio_e, bins, histtype="step", label="electrons")
    ax.hist(ratio_pi, bins, histtype="step", label="pions")
    ax.axvline(cut, color="k", linestyle="--",
               label=f"90 % electron efficiency: pion efficiency {efficiency:.2%}")
    ax.set_yscale("log")
    ax.set_xlabel(f"electron likelihood L_e / (L_e + L_pi) from {len(chambers)} chambers' charges, "
                  f"{momentum / 1e3:g} GeV/c")
    ax.set_ylabel("events")
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(args.output, "trd-likelihood.png"), dpi=110)
    return 0


if __name__ == "__main__":
    sys.exit(main())
