#!/usr/bin/python3
"""Pion rejection of the transition-radiation detector of examples/trd.json.

Runs zqxrays on the set-up for electrons and for pions of the same momentum,
reads the energy deposited per event in each of the six xenon chambers
(events.csv), turns it into the chambers' measured signal and builds the
likelihood of the electron hypothesis from the per-chamber signal spectra of
one half of the events, applied to the other half. Prints the pion efficiency
at 90 % electron efficiency and writes trd-deposits.png (deposit and signal
spectra of one chamber, both particles) and trd-likelihood.png (the
likelihood of both samples, with the cut).

The measured signal is the deposit times 1 + r g, g a standard normal number
(clamped at 0), with the relative resolution r (--resolution, default 0.3).
It stands for what the simulated deposit leaves out: ionisation statistics,
gas gain and electronics, and above all the straggling of a few-centimetre
gas layer, which is measured about twice as wide as Landau's 4 xi. With r = 0
the rejection is that of ideal Landau-Vavilov deposits, far better than any
real chamber.

  /usr/bin/python3 examples/trd-analysis.py [--zqxrays build/zqxrays] [--events 20000]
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
ELECTRON_EFFICIENCY = 0.90


def run(zqxrays, config, particle, momentum, events, seed, folder):
    """Runs the set-up with the gun changed to `particle` of `momentum` (MeV)
    and returns the per-event deposits (MeV) of the sensitive layers."""
    with open(config) as f:
        setup = json.load(f)
    mass = {"e-": 0.51099895, "pi-": 139.57039, "pi+": 139.57039}[particle]
    setup["gun"]["particle"] = particle
    setup["gun"]["kinetic_energy_MeV"] = np.hypot(momentum, mass) - mass
    path = os.path.join(folder, particle + ".json")
    with open(path, "w") as f:
        json.dump(setup, f)
    out = os.path.join(folder, particle)
    subprocess.run([zqxrays, "run", path, "--events", str(events), "--seed", str(seed),
                    "--output", out], check=True, stdout=subprocess.DEVNULL)
    table = np.genfromtxt(os.path.join(out, "events.csv"), delimiter=",", names=True)
    columns = [n for n in table.dtype.names if n.endswith("_deposit_MeV")]
    return np.column_stack([table[n] for n in columns]), columns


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


def measured(deposits, resolution, rng):
    """The chambers' signal: each deposit times 1 + resolution * g, at least 0."""
    return np.maximum(deposits * (1.0 + resolution * rng.standard_normal(deposits.shape)), 0.0)


def pion_efficiency(electrons, pions):
    """Likelihood from the first half of both samples, applied to the second
    halves: the pion efficiency at the cut that keeps ELECTRON_EFFICIENCY of
    the electrons, its statistical error, the cut and both likelihoods."""
    half = len(electrons) // 2
    # Log-spaced signal bins from 0.5 keV to 1 MeV; signals beyond go to the end bins.
    edges = np.geomspace(5e-4, 1.0, 61)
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
    parser.add_argument("--momentum", type=float, default=2000.0, help="MeV/c")
    parser.add_argument("--events", type=int, default=20000, help="per particle")
    parser.add_argument("--resolution", type=float, default=0.3,
                        help="relative resolution of the chambers' signal")
    parser.add_argument("--output", default=".", help="folder for the PNG files")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as folder:
        electrons, columns = run(args.zqxrays, args.config, "e-", args.momentum, args.events, 1,
                                 folder)
        pions, _ = run(args.zqxrays, args.config, "pi-", args.momentum, args.events, 2, folder)
    rng = np.random.default_rng(12345)
    signal_e = measured(electrons, args.resolution, rng)
    signal_pi = measured(pions, args.resolution, rng)
    print(f"{len(columns)} chambers, {args.momentum:g} MeV/c, {args.events // 2} test events "
          f"per particle")
    print(f"mean deposit per chamber: electrons {electrons.mean() * 1e3:.1f} keV, "
          f"pions {pions.mean() * 1e3:.1f} keV")
    for label, (e, pi) in ((f"signal with {args.resolution:.0%} resolution", (signal_e, signal_pi)),
                           ("ideal deposits", (electrons, pions))):
        efficiency, error, cut, ratio_e, ratio_pi = pion_efficiency(e, pi)
        print(f"pion efficiency at {ELECTRON_EFFICIENCY:.0%} electron efficiency, {label}: "
              f"{efficiency:.2%} +- {error:.2%} (rejection {1 / max(efficiency, 1e-9):.0f})")
        if e is signal_e:
            shown = efficiency, cut, ratio_e, ratio_pi
    efficiency, cut, ratio_e, ratio_pi = shown

    os.makedirs(args.output, exist_ok=True)
    fig, ax = plt.subplots(figsize=(7, 4.5))
    spectrum = np.linspace(0.0, 80.0, 81)  # keV
    for deposit, signal, label, color in (
            (electrons, signal_e, "electrons (ionisation + absorbed XTR)", "C0"),
            (pions, signal_pi, "pions (ionisation)", "C1")):
        ax.hist(np.clip(deposit[:, 0] * 1e3, 0, spectrum[-1]), spectrum, histtype="step",
                density=True, color=color, label=label + ": deposit")
        ax.hist(np.clip(signal[:, 0] * 1e3, 0, spectrum[-1]), spectrum, histtype="step",
                density=True, color=color, linestyle="--",
                label=f"{label}: signal, {args.resolution:.0%} resolution")
    ax.set_xlabel(f"energy in {columns[0].replace('_deposit_MeV', '')} (keV; the last bin "
                  f"holds everything above)")
    ax.set_ylabel("events per keV (normalised)")
    ax.set_yscale("log")
    ax.set_title(f"TRD chamber, 3 cm Xe/CO2 85/15 behind a polypropylene radiator, "
                 f"{args.momentum / 1e3:g} GeV/c", fontsize=9)
    ax.legend(fontsize=7)
    fig.tight_layout()
    fig.savefig(os.path.join(args.output, "trd-deposits.png"), dpi=110)

    fig, ax = plt.subplots(figsize=(7, 4.5))
    bins = np.linspace(0.0, 1.0, 51)
    ax.hist(ratio_e, bins, histtype="step", label="electrons")
    ax.hist(ratio_pi, bins, histtype="step", label="pions")
    ax.axvline(cut, color="k", linestyle="--",
               label=f"90 % electron efficiency: pion efficiency {efficiency:.2%}")
    ax.set_yscale("log")
    ax.set_xlabel(f"electron likelihood L_e / (L_e + L_pi) from {len(columns)} chambers' signals")
    ax.set_ylabel("events")
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(args.output, "trd-likelihood.png"), dpi=110)
    return 0


if __name__ == "__main__":
    sys.exit(main())
