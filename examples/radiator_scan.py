#!/usr/bin/env python3
"""Scans the foil count of a regular polypropylene radiator in air and plots
the mean number of XTR photons per crossing against the Lorentz factor
(2000 to 20000) and against the foil count.

The yields are those of TranspRegXTRmodel, the kind that comes closest to the
exact periodic stack with absorption (`zqxrays xtr --reference`: within 1 %
from gamma 700 on for 100 of these foils); it counts the photons that leave
the stack, their absorption in it included.

    PYTHONPATH=build/python python3 examples/radiator_scan.py [--output radiator_scan.png]

Foils of 15 um with 200 um air gaps; each stack's tables take a fraction of a
second to build.
"""
import argparse
import contextlib
import io

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import zqxrays  # noqa: E402

KIND = "TranspRegXTRmodel"
FOIL_MM = 0.015
GAP_MM = 0.2
FOIL_COUNTS = [5, 10, 20, 50, 100, 150, 200, 300, 400]
LORENTZ_FACTORS = np.geomspace(2000, 20000, 41)
MARKED = [2000, 5000, 10000, 20000]


def yields(foils):
    """Photons per crossing of a stack of `foils` foils at LORENTZ_FACTORS and MARKED."""
    with contextlib.redirect_stdout(io.StringIO()):  # the radiator's description
        tables = zqxrays.xtr_tables(KIND, "Polypropylene",
                                    "Air, Dry (near sea level)", FOIL_MM, GAP_MM, foils)
    log_gamma = np.log(tables.lorentz_factor)
    photons = tables.photons_per_crossing
    return (np.interp(np.log(LORENTZ_FACTORS), log_gamma, photons),
            np.interp(np.log(MARKED), log_gamma, photons))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default="radiator_scan.png", help="the PNG file to write")
    output = parser.parse_args().output

    curves, marked = zip(*(yields(n) for n in FOIL_COUNTS))
    figure, (by_gamma, by_count) = plt.subplots(1, 2, figsize=(11, 4.5))
    colours = plt.cm.viridis(np.linspace(0, 0.9, len(FOIL_COUNTS)))
    for foils, curve, colour in zip(FOIL_COUNTS, curves, colours):
        by_gamma.plot(LORENTZ_FACTORS, curve, color=colour, label=f"{foils} foils")
    by_gamma.set_xscale("log")
    by_gamma.set_xticks(MARKED, [str(g) for g in MARKED])
    by_gamma.set_xticks([], minor=True)
    by_gamma.set_xlabel("Lorentz factor")
    by_gamma.set_ylabel("XTR photons per crossing")
    by_gamma.set_title("Yield against the Lorentz factor")
    by_gamma.set_ylim(0, 1.25 * max(curve.max() for curve in curves))
    by_gamma.legend(fontsize=8, ncol=3, loc="upper left")
    by_gamma.grid(True, alpha=0.3)
    for j, gamma in enumerate(MARKED):
        by_count.plot(FOIL_COUNTS, [m[j] for m in marked], "o-", label=f"gamma = {gamma}")
    by_count.set_xlabel("number of foils")
    by_count.set_ylabel("XTR photons per crossing")
    by_count.set_title("Yield against the foil count")
    by_count.legend(fontsize=8)
    by_count.grid(True, alpha=0.3)
    figure.suptitle(f"{KIND}: polypropylene foils of {FOIL_MM * 1000:g} µm with "
                    f"{GAP_MM * 1000:g} µm air gaps, mean XTR photons per crossing "
                    f"(zqxrays {zqxrays.__version__})")
    figure.tight_layout()
    figure.savefig(output, dpi=120)
    print(f"wrote {output}")


if __name__ == "__main__":
    main()
