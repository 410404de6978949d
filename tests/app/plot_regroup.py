#!/usr/bin/env python3
"""The plot script draws the filled range of a histogram with at least 20
visible bins however finely it is binned: its bins are taken together by a
whole factor, from the axis' first edge on, keeping every count and only edges
of the histogram itself.

    plot_regroup.py SOURCE_DIR     (CTest runs it)
"""
import importlib.util
import math
import os
import sys


def load(source):
    path = os.path.join(source, "zqxrays", "app", "reports", "zqxrays-plot.py")
    located = importlib.util.spec_from_file_location("zqxrays_plot", path)
    module = importlib.util.module_from_spec(located)
    located.loader.exec_module(module)
    return module


def visible(plot, edges, counts):
    """Drawn bins from the first filled one to the last, after the regrouping."""
    drawn_edges, drawn = plot.regrouped(edges, counts, plot.regroup_factor(counts))
    filled = [i for i, c in enumerate(drawn) if c > 0]
    assert sum(drawn) == sum(counts), "counts lost"
    assert set(drawn_edges) <= set(edges), "edges that are not the histogram's"
    assert drawn_edges[0] == edges[0] and drawn_edges[-1] == edges[-1]
    return filled[-1] - filled[0] + 1


def main(source):
    plot = load(source)
    linear = [i * 0.001 for i in range(1001)]
    log = [10 ** (-3 + i / 50) for i in range(751)]
    # (edges, filled bins [first, last], smallest and largest visible bins)
    cases = [
        (linear, (0, 999), 50, 100),        # a fully filled fine axis
        (linear, (120, 430), 20, 100),      # a cone of a third of the axis
        (linear, (500, 537), 38, 38),       # few bins: drawn as they are
        (linear, (997, 999), 3, 3),
        (log, (300, 471), 20, 100),         # a spectrum over 3.4 decades
        (linear[:51], (0, 49), 50, 50),     # a coarse axis is left alone
    ]
    failures = 0
    for edges, (first, last), low, high in cases:
        counts = [0] * (len(edges) - 1)
        for i in range(first, last + 1):
            counts[i] = 1 + int(100 * math.exp(-((i - first) / (last - first + 1) - 0.3) ** 2 * 8))
        shown = visible(plot, edges, counts)
        if not low <= shown <= high:
            print(f"{len(counts)} bins filled from {first} to {last}: {shown} visible, "
                  f"not {low} to {high}")
            failures += 1
    print(f"{len(cases)} histograms, {failures} drawn with the wrong bins")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
