#!/usr/bin/env python3
"""Draws the PNG figures of a zqxrays result folder.

    zqxrays-plot.py FOLDER [--output OUT] [--quiet]

FOLDER is what `zqxrays run` (summary.json and its histogram CSV files),
`zqxrays xtr` (xtr-tables.json, xtr-yield.csv, xtr-spectrum.csv and, with
--reference, xtr-reference.csv) or `zqxrays validate` (validation.json and
one CSV per figure) wrote. The figures go into OUT (default: FOLDER), one PNG
per histogram of a run (named after its CSV file), the yield against the
Lorentz factor and the spectra at a few Lorentz factors of an xtr folder, and
the figures of a validation report. Axes carry the units of the columns they
show (log axes where a histogram is log-binned); a caption line below each
figure gives the provenance. Every PNG is written under a temporary name and
renamed into place, so a figure is either whole or absent; the figures written
are listed on standard output unless --quiet.

Only files of FOLDER are read: a file a JSON file names must be a plain name
of a regular file in it (no path, no link, no FIFO). Figures get the mode of
the results (0644 less the umask).

Exit status: 0 done, 1 a figure could not be drawn or written (e.g. no
matplotlib: Debian's python3-matplotlib), 2 FOLDER is no result folder or one
of its files is not as zqxrays writes it (the message names the file).
"""

import argparse
import csv
import json
import math
import os
import re
import stat
import sys
import tempfile

EXIT_FAILED = 1
EXIT_NOT_RESULTS = 2

# A histogram's bin columns: "<quantity>_low[_<unit>]" and "<quantity>_high[_<unit>]".
BIN_EDGE = re.compile(r"^(?P<quantity>.+)_(?P<edge>low|high)(?:_(?P<unit>[A-Za-z0-9^]+))?$")


class Malformed(Exception):
    """A file of the folder is not as zqxrays writes it (exit status 2)."""

    def __init__(self, path, what):
        super().__init__(f"{path}: {what}")


class WriteFailed(Exception):
    """A figure could not be written (exit status 1)."""


def plain_name(folder, name, what):
    """The path in the folder of a file its JSON names: a plain file name, never a path that
    could lead out of the folder."""
    if (not isinstance(name, str) or name in ("", ".", "..") or "/" in name or "\\" in name
            or "\0" in name):
        raise Malformed(folder, f"{what} {name!r} is not a plain file name inside the folder")
    return os.path.join(folder, name)


def regular_file(path):
    """The path, when it is a regular file (not a link, a FIFO or a device)."""
    try:
        mode = os.lstat(path).st_mode
    except OSError as error:
        raise Malformed(path, f"cannot be read: {error.strerror}") from error
    if not stat.S_ISREG(mode):
        raise Malformed(path, "is not a regular file")
    return path


def read_text(path):
    try:
        with open(regular_file(path), encoding="utf-8", newline="") as f:
            return f.read()
    except (OSError, UnicodeDecodeError) as error:
        raise Malformed(path, f"cannot be read: {error}") from error


def read_json(path, kind=dict):
    """A JSON file of the folder, of the kind given at its top."""
    try:
        value = json.loads(read_text(path))
    except ValueError as error:
        raise Malformed(path, f"not JSON: {error}") from error
    if not isinstance(value, kind):
        raise Malformed(path, f"not a JSON {'object' if kind is dict else 'array'}")
    return value


def read_csv(path):
    """The header and the rows of a CSV file, every row as long as the header."""
    rows = list(csv.reader(read_text(path).splitlines()))
    if not rows or not rows[0]:
        raise Malformed(path, "no header line")
    header, body = rows[0], rows[1:]
    for number, row in enumerate(body, start=2):
        if len(row) != len(header):
            raise Malformed(path, f"line {number}: {len(row)} fields for {len(header)} columns")
    return header, body


def number(path, text, line):
    try:
        value = float(text)
    except ValueError:
        raise Malformed(path, f"line {line}: {text!r} is not a number") from None
    if not math.isfinite(value):
        raise Malformed(path, f"line {line}: {text!r} is not a finite number")
    return value


def axis_label(quantity, unit):
    text = quantity.replace("_", " ")
    return f"{text} ({unit})" if unit else text


def caption(provenance, what):
    """One line: program and version, command, seed, events, schema version."""
    if not provenance:
        return what
    parts = [f"{provenance.get('program', 'zqxrays')} {provenance.get('program_version', '')}".strip()]
    if provenance.get("command"):
        parts.append(provenance["command"])
    if "seed" in provenance:
        parts.append(f"seed {provenance['seed']}")
    if "events" in provenance:
        parts.append(f"{provenance['events']} events")
    if "schema_version" in provenance:
        parts.append(f"schema {provenance['schema_version']}")
    return f"{what}  |  " + ", ".join(parts)


class Figures:
    """Makes figures with matplotlib's Agg backend and writes them atomically."""

    def __init__(self, output):
        import matplotlib

        matplotlib.use("Agg")
        import matplotlib.pyplot as plt

        self.plt = plt
        self.output = output
        self.written = []
        os.makedirs(output, exist_ok=True)

    def new(self, title, xlabel, ylabel, logx=False, logy=False):
        fig, ax = self.plt.subplots(figsize=(7.5, 5.0))
        ax.set_title(title, fontsize=11)
        ax.set_xlabel(xlabel)
        ax.set_ylabel(ylabel)
        if logx:
            ax.set_xscale("log")
        if logy:
            ax.set_yscale("log")
        ax.grid(True, which="major", alpha=0.3)
        return fig, ax

    def save(self, fig, ax, name, caption_text):
        if ax.get_legend_handles_labels()[0]:
            ax.legend(fontsize=8)
        fig.text(0.01, 0.01, caption_text, fontsize=7, color="0.3", ha="left", va="bottom")
        fig.tight_layout(rect=(0, 0.04, 1, 1))
        try:
            handle, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".png",
                                                 dir=self.output)
            os.close(handle)
        except OSError as error:
            self.plt.close(fig)
            raise WriteFailed(f"{os.path.join(self.output, name)}: {error}") from error
        try:
            # The mode of the results beside it, not mkstemp's private one.
            mask = os.umask(0)
            os.umask(mask)
            os.chmod(temporary, 0o644 & ~mask)
            fig.savefig(temporary, format="png", dpi=110)
            os.replace(temporary, os.path.join(self.output, name))
        except OSError as error:
            os.unlink(temporary)
            raise WriteFailed(f"{os.path.join(self.output, name)}: {error}") from error
        except BaseException:
            os.unlink(temporary)
            raise
        finally:
            self.plt.close(fig)
        self.written.append(name)


def histogram_from_csv(path, bins=None):
    """Edges, counts and the axis label of a histogram CSV (low, high, count columns), every
    bin after the previous one, one row per bin of the summary's axis."""
    header, body = read_csv(path)
    low = high = None
    for i, name in enumerate(header):
        match = BIN_EDGE.match(name)
        if match and match["edge"] == "low":
            low, quantity, unit = i, match["quantity"], match["unit"]
        elif match and match["edge"] == "high":
            high = i
    if low is None or high is None or len(header) != 3:
        raise Malformed(path, f"not a histogram's columns (<quantity>_low, <quantity>_high, "
                              f"count): {','.join(header)}")
    count = next(i for i in range(3) if i not in (low, high))
    if not body or (bins is not None and len(body) != bins):
        raise Malformed(path, f"{len(body)} bins, but summary.json gives its axis "
                              f"{bins if bins is not None else 'at least one'}")
    edges, counts = [], []
    for line, row in enumerate(body, start=2):
        lower, upper = number(path, row[low], line), number(path, row[high], line)
        entries = number(path, row[count], line)
        if not (lower < upper) or (edges and lower != edges[-1]) or entries < 0 \
                or entries != int(entries):
            raise Malformed(path, f"line {line}: not the next bin of a histogram")
        if not edges:
            edges.append(lower)
        edges.append(upper)
        counts.append(entries)
    return edges, counts, axis_label(quantity, unit), header[count].replace("_", " ")


def histogram_entries(node, path=()):
    """Every histogram a summary names: an object with a CSV "file", and where it sits."""
    if isinstance(node, dict):
        if isinstance(node.get("file"), str) and node["file"].endswith(".csv"):
            yield path, node
        for key, value in node.items():
            if key != "provenance":
                yield from histogram_entries(value, path + (str(key),))
    elif isinstance(node, list):
        for i, value in enumerate(node):
            yield from histogram_entries(value, path + (str(i),))


def log_spaced(edges):
    """Whether edges are spaced by a constant ratio rather than a constant step."""
    if len(edges) < 3 or edges[0] <= 0:
        return False
    ratios = [b / a for a, b in zip(edges, edges[1:])]
    steps = [b - a for a, b in zip(edges, edges[1:])]
    return max(ratios) - min(ratios) < 1e-6 * max(ratios) and max(steps) > 1.5 * min(steps)


# Bins drawn across the filled range of a histogram: its bins are regrouped by
# the whole factor that brings them to between VISIBLE_BINS and twice as many;
# a filled range of fewer bins is drawn as it is.
VISIBLE_BINS = 50


def regroup_factor(counts):
    """The number of a histogram's bins to draw as one: its filled range (first to last
    filled bin) over VISIBLE_BINS, rounded down, at least 1."""
    filled = [i for i, c in enumerate(counts) if c > 0]
    if not filled:
        return 1
    return max(1, (filled[-1] - filled[0] + 1) // VISIBLE_BINS)


def regrouped(edges, counts, factor):
    """Edges and counts of the bins taken `factor` at a time from the axis' first bin on
    (the last group may hold fewer): the histogram's own edges, every factor-th of them."""
    if factor <= 1:
        return list(edges), list(counts)
    starts = range(0, len(counts), factor)
    new_counts = [sum(counts[i:i + factor]) for i in starts]
    new_edges = [edges[i] for i in starts] + [edges[-1]]
    return new_edges, new_counts


def occupied_range(edges, counts, log_x):
    """The x range to show: the whole axis, or the occupied bins (one bin of margin) when
    they fill less than half of it."""
    filled = [i for i, c in enumerate(counts) if c > 0]
    if not filled:
        return None
    first, last = max(filled[0] - 1, 0), min(filled[-1] + 2, len(edges) - 1)
    span = (lambda a, b: math.log(b / a)) if log_x else (lambda a, b: b - a)
    if span(edges[first], edges[last]) >= 0.5 * span(edges[0], edges[-1]):
        return None
    return edges[first], edges[last]


def draw_histogram(figures, folder, entry, title, provenance):
    path = regular_file(plain_name(folder, entry["file"], "a histogram file"))
    bins = entry.get("bins")
    edges, counts, xlabel, ylabel = histogram_from_csv(path, bins if isinstance(bins, int) else None)
    if entry.get("unit") and "(" not in xlabel:
        xlabel = f"{xlabel} (in units of the {entry['unit']})"
    log_x = bool(entry["log"]) if "log" in entry else log_spaced(edges)
    log_x = log_x and edges[0] > 0
    factor = regroup_factor(counts)
    edges, counts = regrouped(edges, counts, factor)
    positive = [c for c in counts if c > 0]
    log_y = bool(positive) and max(positive) / min(positive) > 1e3
    name = os.path.splitext(entry["file"])[0]
    fig, ax = figures.new(title, xlabel, ylabel, log_x, log_y)
    baseline = 0.5 * min(positive) if log_y else 0.0
    ax.stairs([max(c, baseline) for c in counts], edges, fill=True, alpha=0.6, baseline=baseline)
    shown = occupied_range(edges, counts, log_x)
    notes = [f"{sum(counts):g} in range"]
    notes += [f"{key} {entry[key]}" for key in ("underflow", "overflow") if entry.get(key)]
    if factor > 1:
        notes.append(f"{factor} bins drawn as one")
    if shown:
        ax.set_xlim(*shown)
        notes.append(f"axis {edges[0]:g} to {edges[-1]:g}, shown where filled")
    ax.text(0.98, 0.97, "; ".join(notes), transform=ax.transAxes, ha="right", va="top", fontsize=8)
    if not positive:
        ax.text(0.5, 0.5, "no entries", transform=ax.transAxes, ha="center", fontsize=12)
    figures.save(fig, ax, f"{name}.png", caption(provenance, f"zqxrays run: {entry['file']}"))


def check_run_summary(path, summary):
    """What the figures of a run need of its summary.json: the processes, each with its
    histograms, and the read-out layers' histograms where there are layers."""
    processes = summary.get("processes")
    if not isinstance(processes, list) or not processes:
        raise Malformed(path, "\"processes\" must be a non-empty list of processes")
    for i, process in enumerate(processes):
        keys = ("energy_histogram", "angle_histogram", "time_histogram")
        if not isinstance(process, dict) or not isinstance(process.get("name"), str) or \
                not all(isinstance(process.get(key), dict) for key in keys) or \
                not isinstance(process.get("energy_scaled_histogram", None), (dict, type(None))):
            raise Malformed(path, f"processes[{i}]: not a process with its name and "
                                  f"{', '.join(keys)}")
    layers = summary.get("layers", {})
    if not isinstance(layers, dict) or not all(
            isinstance(layers.get(role, []), list) and
            all(isinstance(layer, dict) for layer in layers.get(role, []))
            for role in ("sensitive", "photodetectors")):
        raise Malformed(path, "\"layers\" must hold lists of layers")
    for where, entry in histogram_entries(summary):
        if not isinstance(entry.get("log", False), bool) or \
                not isinstance(entry.get("bins", 1), int):
            raise Malformed(path, f"{'.'.join(where)}: not a histogram's axis")


def plot_run(figures, folder):
    path = os.path.join(folder, "summary.json")
    summary = read_json(path)
    check_run_summary(path, summary)
    provenance = summary.get("provenance")
    for path, entry in histogram_entries(summary):
        parent = summary
        for key in path[:-1]:
            parent = parent[int(key)] if isinstance(parent, list) else parent[key]
        owner = parent.get("name") if isinstance(parent, dict) else None
        title = f"{owner or '/'.join(path[:-1])}: {path[-1].replace('_', ' ')}"
        draw_histogram(figures, folder, entry, title, provenance)


def energy_key(keys, edge):
    """The key of a spectrum interval's energy edge ("energy_low_eV", ...) and its unit."""
    for key in keys:
        match = BIN_EDGE.match(key)
        if match and match["edge"] == edge and match["quantity"] == "energy":
            return key, match["unit"] or ""
    raise ValueError(f"no energy_{edge}_<unit> key in {sorted(keys)}")


def plot_xtr(figures, folder):
    tables = read_json(os.path.join(folder, "xtr-tables.json"))
    provenance = tables.get("provenance")
    process = tables.get("process", "XTR")
    particle = tables.get("particle", "")
    bins = tables["bins"]
    what = f"zqxrays xtr: {process}, {particle}"
    gammas = [b["lorentz_factor"] for b in bins]
    yields = [b["photons_per_crossing"] for b in bins]
    fig, ax = figures.new(f"{process}: XTR photons per crossing ({particle})", "Lorentz factor",
                          "photons per crossing", logx=True)
    ax.plot(gammas, yields, "o-", markersize=3, label=process)
    figures.save(fig, ax, "xtr-yield.png", caption(provenance, what))

    # Spectra at up to four Lorentz factors spread over the bins that radiate.
    radiating = [i for i, b in enumerate(bins) if b["photons_per_crossing"] > 0 and b["spectrum"]]
    if radiating:
        picks = sorted({radiating[round(k * (len(radiating) - 1) / 3)] for k in range(4)})
        low, unit = energy_key(bins[picks[0]]["spectrum"][0].keys(), "low")
        high, _ = energy_key(bins[picks[0]]["spectrum"][0].keys(), "high")
        fig, ax = figures.new(f"{process}: XTR spectra ({particle})", axis_label("photon energy", unit),
                              f"photons per crossing per {unit}", logx=True, logy=True)
        for i in picks:
            spectrum = bins[i]["spectrum"]
            edges = [s[low] for s in spectrum] + [spectrum[-1][high]]
            density = [s["photons_per_crossing"] / (s[high] - s[low]) for s in spectrum]
            ax.stairs(density, edges, baseline=None, label=f"gamma {bins[i]['lorentz_factor']:.4g}")
        figures.save(fig, ax, "xtr-spectra.png", caption(provenance, what))

    reference = os.path.join(folder, "xtr-reference.csv")
    if os.path.lexists(reference):
        header, body = read_csv(reference)
        fig, ax = figures.new(f"{process}: periodic-stack reference and the regular kinds",
                              "Lorentz factor", "photons per crossing", logx=True)
        x = [number(reference, row[0], line) for line, row in enumerate(body, start=2)]
        for j, name in enumerate(header[1:], start=1):
            label = name.replace("_photons_per_crossing", "")
            style = "k-" if j == 1 else "o--"
            ax.plot(x, [number(reference, row[j], line) for line, row in enumerate(body, start=2)],
                    style, markersize=4, label=label)
        figures.save(fig, ax, "xtr-reference.png", caption(provenance, what))


def plot_validation(figures, folder):
    report = read_json(os.path.join(folder, "validation.json"))
    what = (f"zqxrays {report.get('program_version', '')} validate"
            + (" --quick" if report.get("quick") else "")
            + (f", planted fault {report['planted_fault']}" if report.get("planted_fault") else ""))
    for section in report["sections"]:
        for figure in section["figures"]:
            data = plain_name(folder, figure["data"], "a figure's data")
            plain_name(folder, figure["file"], "a figure")
            header, body = read_csv(data)
            if len(header) != 4:
                raise Malformed(data, f"{len(header)} columns for series, style, x and y")
            series = {}
            for line, (label, style, x, y) in enumerate(body, start=2):
                series.setdefault((label, style), ([], []))
                series[(label, style)][0].append(number(data, x, line))
                series[(label, style)][1].append(number(data, y, line))
            fig, ax = figures.new(figure["title"], figure["x_label"], figure["y_label"],
                                  figure["log_x"], figure["log_y"])
            markers = iter(["o", "s", "^", "D", "v", "P", "X"])
            for (label, style), (x, y) in series.items():
                if figure["log_y"]:  # empty bins and zeros have no place on a log axis
                    y = [b if b > 0 else float("nan") for b in y]
                if style == "steps":
                    ax.step(x, y, where="post", label=label)
                elif style == "points":
                    ax.plot(x, y, next(markers, "o"), markersize=6, fillstyle="none", label=label)
                else:
                    ax.plot(x, y, "-", label=label)
            figures.save(fig, ax, figure["file"], caption(None, what))


def main(argv):
    parser = argparse.ArgumentParser(description="PNG figures of a zqxrays result folder")
    parser.add_argument("folder", help="a result folder of zqxrays run, xtr or validate")
    parser.add_argument("--output", help="folder for the figures (default: the result folder)")
    parser.add_argument("--quiet", action="store_true", help="do not list the figures written")
    options = parser.parse_args(argv)
    folder = options.folder
    kinds = [("validation.json", plot_validation), ("xtr-tables.json", plot_xtr),
             ("summary.json", plot_run)]
    present = [(name, plot) for name, plot in kinds if os.path.isfile(os.path.join(folder, name))]
    if not present:
        print(f"zqxrays-plot: {folder} holds no summary.json, xtr-tables.json or validation.json",
              file=sys.stderr)
        return EXIT_NOT_RESULTS
    try:
        figures = Figures(options.output or folder)
    except ImportError as error:
        print(f"zqxrays-plot: matplotlib is needed (Debian: python3-matplotlib): {error}",
              file=sys.stderr)
        return EXIT_FAILED
    for name, plot in present:
        try:
            plot(figures, folder)
        except Malformed as error:
            print(f"zqxrays-plot: {error}", file=sys.stderr)
            return EXIT_NOT_RESULTS
        except WriteFailed as error:
            print(f"zqxrays-plot: cannot write {error}", file=sys.stderr)
            return EXIT_FAILED
        except (KeyError, IndexError, TypeError, ValueError, AttributeError) as error:
            # A member of the JSON file missing or of another type than zqxrays writes.
            print(f"zqxrays-plot: {os.path.join(folder, name)}: not as zqxrays writes it "
                  f"({type(error).__name__}: {error})", file=sys.stderr)
            return EXIT_NOT_RESULTS
    for name in [] if options.quiet else figures.written:
        print(os.path.join(options.output or folder, name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
