#!/usr/bin/python3
"""Calibration of the two gas chambers of examples/fe55-chamber.json with 5.9 keV gammas.

Runs zqxrays on the set-up twice: as given, with the gun shooting into the
Xe/CO2 chamber, and with the gun turned towards the Ar/CO2 chamber. For the
chamber hit, reads the read-out charge of every event (events.csv, in
keV-equivalent at the mean gain) and prints:

- the photopeak and the escape peak (argon: 5.9 keV less its K line of about
  2.96 keV; xenon: less its L lines of 4.1 to 5.0 keV), each from a Gaussian
  fitted to the top of the peak;
- the escape peak's share of the absorbed gammas against the expectation from
  xraylib: the share of the absorptions that emit each line (the shell's share
  of the photo-absorption, its fluorescence yield, Coster-Kronig transitions
  and rates, CS_FluorLine_Kissel_Radiative_Cascade over CS_Photo), times the
  probability that the line leaves the chamber, an infinite slab of its
  thickness, from the depth where the gamma was absorbed (exponential) in an
  isotropic direction;
- the photopeak's resolution (FWHM over the peak) against
  2.355 sqrt(W (F + b) / E) with the read-out's W, Fano factor F and Polya
  term b = 1 / (1 + theta).

Writes fe55-spectrum.png (the charge spectra of both chambers).

  /usr/bin/python3 examples/fe55-analysis.py [--zqxrays build/zqxrays] [--events 20000]
"""

import argparse
import json
import math
import os
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import xraylib  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
LINES = range(xraylib.L3Q1_LINE, xraylib.KL1_LINE + 1)  # xraylib's K and L line macros


def line_data(Z, line, keV):
    """Energy (keV) of a line and its cross section after absorption at keV
    (xraylib, with Coster-Kronig transitions and the radiative cascade); zeros
    for a line the atom does not have."""
    try:
        return (xraylib.LineEnergy(Z, line),
                xraylib.CS_FluorLine_Kissel_Radiative_Cascade(Z, line, keV))
    except ValueError:
        return 0.0, 0.0


def run(zqxrays, setup, events, folder, name):
    """Runs a set-up and returns its event table."""
    path = os.path.join(folder, name + ".json")
    with open(path, "w") as f:
        json.dump(setup, f)
    out = os.path.join(folder, name)
    subprocess.run([zqxrays, "run", path, "--events", str(events), "--output", out], check=True,
                   stdout=subprocess.DEVNULL)
    return np.genfromtxt(os.path.join(out, "events.csv"), delimiter=",", names=True)


def gaussian_top(charges, centre, width):
    """Mean and sigma of a Gaussian through the top of a peak: a parabola in
    the log of the counts of bins within `width` of `centre`, iterated on the
    fitted peak; where the peak has too few counts for that (a few hundred
    events), the mean and spread of the charges within the window."""
    for _ in range(3):
        edges = np.linspace(centre - width, centre + width, 41)
        counts, _ = np.histogram(charges, edges)
        x = 0.5 * (edges[1:] + edges[:-1])
        keep = counts > max(0.3 * counts.max(), 5)
        c2, c1 = (np.polyfit(x[keep], np.log(counts[keep]), 2, w=np.sqrt(counts[keep]))[:2]
                  if np.count_nonzero(keep) >= 5 else (0.0, 0.0))
        if not c2 < 0.0:
            near = charges[np.abs(charges - centre) < width]
            return near.mean(), near.std()
        sigma = math.sqrt(-0.5 / c2)
        centre, width = -c1 / (2.0 * c2), 2.5 * sigma
    return centre, sigma


def composition(material):
    """Elements (Z) and mass fractions of a formula material."""
    parsed = xraylib.CompoundParser(material["formula"])
    return list(zip(parsed["Elements"], parsed["massFractions"]))


def escape_probability(mu1, mu2, thickness):
    """Probability that an isotropic line leaves a slab, averaged over the
    depth at which a gamma entering normally (attenuation mu1) is absorbed;
    mu2 the line's attenuation (1/mm)."""
    z = np.linspace(0.0, thickness, 801)
    c = np.linspace(1e-4, 1.0, 800)[:, None]
    leave = 0.5 * (np.exp(-mu2 * z / c) + np.exp(-mu2 * (thickness - z) / c)).mean(axis=0)
    weight = mu1 * np.exp(-mu1 * z)
    return np.trapz(weight * leave, z) / np.trapz(weight, z)


def expected_escape(material, thickness, keV):
    """Expected share of the absorbed gammas whose fluorescence line escapes."""
    elements = composition(material)
    density = material["density_g_cm3"]

    def mu(energy):  # photo-absorption, 1/mm
        return 0.1 * density * sum(w * xraylib.CS_Photo(Z, energy) for Z, w in elements)

    mu1 = mu(keV)
    share = 0.0
    for Z, w in elements:
        absorbed = 0.1 * density * w * xraylib.CS_Photo(Z, keV) / mu1
        for line in LINES:
            energy, emitted = line_data(Z, line, keV)
            if emitted > 0.0 and energy > 0.0:
                probability = emitted / xraylib.CS_Photo(Z, keV)
                share += absorbed * probability * escape_probability(mu1, mu(energy), thickness)
    return share


def analyse(table, layer, material, thickness, readout, keV):
    charges = table[layer + "_charge_keV"]
    absorbed = charges[table[layer + "_photons_MeV"] > 0.0]
    photopeak, sigma = gaussian_top(absorbed, keV, 0.3 * keV)
    # The escape peak's main line: the strongest line of the absorbing element.
    Z = max(composition(material), key=lambda e: e[1] * xraylib.CS_Photo(e[0], keV))[0]
    main = max(LINES, key=lambda line: line_data(Z, line, keV)[1])
    escape_guess = keV - xraylib.LineEnergy(Z, main)
    escape, escape_sigma = gaussian_top(absorbed, escape_guess, 0.25 * escape_guess)
    in_photopeak = np.count_nonzero(np.abs(absorbed - photopeak) < 4.0 * sigma)
    in_escape = np.count_nonzero((absorbed > 0.3) & (absorbed < photopeak - 4.0 * sigma))
    share = in_escape / (in_escape + in_photopeak)
    share_error = math.sqrt(share * (1.0 - share) / (in_escape + in_photopeak))
    expected = expected_escape(material, thickness, keV)
    b = 1.0 / (1.0 + readout["polya_theta"])
    expected_resolution = 2.355 * math.sqrt(readout["w_eV"] * 1e-3 * (readout["fano"] + b) / keV)
    print(f"{layer} chamber ({material['name']}, {thickness:g} mm): "
          f"{len(absorbed)} of {len(charges)} gammas absorbed")
    print(f"  photopeak {photopeak:.3f} keV, escape peak {escape:.3f} keV "
          f"(5.9 keV less the {xraylib.LineEnergy(Z, main):.2f} keV line of Z={Z})")
    print(f"  escape share {share:.4f} +- {share_error:.4f}, expected {expected:.4f} "
          f"(xraylib lines, yields and shell shares; slab escape probability)")
    print(f"  photopeak resolution (FWHM) {2.355 * sigma / photopeak:.2%}, expected "
          f"2.355 sqrt(W (F + b) / E) = {expected_resolution:.2%}")
    return absorbed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zqxrays", default=os.path.join(HERE, "..", "build", "zqxrays"))
    parser.add_argument("--config", default=os.path.join(HERE, "fe55-chamber.json"))
    parser.add_argument("--events", type=int, default=20000)
    parser.add_argument("--output", default=".", help="folder for the PNG file")
    args = parser.parse_args()
    with open(args.config) as f:
        setup = json.load(f)
    keV = setup["gun"]["kinetic_energy_MeV"] * 1e3
    materials = {m["name"]: m for m in setup["materials"] if "name" in m}
    layers = {layer["name"]: layer for layer in setup["layers"]}
    towards_argon = json.loads(json.dumps(setup))
    towards_argon["gun"]["direction"] = [-d for d in setup["gun"]["direction"]]
    spectra = {}
    with tempfile.TemporaryDirectory() as folder:
        for layer, config in (("xenon", setup), ("argon", towards_argon)):
            table = run(args.zqxrays, config, args.events, folder, layer)
            chamber = layers[layer]
            spectra[layer] = analyse(table, layer, materials[chamber["material"]],
                                     chamber["thickness_mm"], chamber["readout"], keV)

    os.makedirs(args.output, exist_ok=True)
    fig, ax = plt.subplots(figsize=(7, 4.5))
    edges = np.linspace(0.0, 8.0, 161)
    for layer, color in (("argon", "C0"), ("xenon", "C1")):
        ax.hist(spectra[layer], edges, histtype="step", color=color,
                label=f"{layers[layer]['material']}, {layers[layer]['thickness_mm']:g} mm")
    ax.set_xlabel("read-out charge (keV-equivalent at the mean gain)")
    ax.set_ylabel(f"absorbed gammas per {edges[1] - edges[0]:.2f} keV")
    ax.set_yscale("log")
    ax.set_title(f"{keV:g} keV gammas: photopeaks and fluorescence escape peaks", fontsize=9)
    ax.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(args.output, "fe55-spectrum.png"), dpi=110)
    return 0


if __name__ == "__main__":
    sys.exit(main())
