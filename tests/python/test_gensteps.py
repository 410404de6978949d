"""The photons of a run's generation records through the module: made again from
the records the program wrote (gensteps.h5 or gensteps.csv), they are the photon
records of the tracks mode with step streams, every number bit for bit."""
import json

import numpy as np
import pytest

import zqxrays


@pytest.fixture(scope="module")
def runs(source_dir, tmp_path_factory, zqxrays_program):
    """A gensteps run in each format and the tracks run of the same seed, as folders."""
    folder = tmp_path_factory.mktemp("records")
    config = json.loads((source_dir / "examples" / "scintillator-muon.json").read_text())
    config["processes"][0]["yield_factor"] = 0.05
    config["processes"].append({"type": "Cerenkov", "max_photons_per_step": 50})
    config["events"] = 2
    modes = {"tracks": ({"mode": "tracks", "step_streams": True},
                        {"photons": {"format": "csv"}}),
             "gensteps-h5": ({"mode": "gensteps", "format": "hdf5"}, {}),
             "gensteps-csv": ({"mode": "gensteps", "format": "csv"}, {})}
    for name, (optical, output) in modes.items():
        path = folder / f"{name}.json"
        path.write_text(json.dumps(dict(config, optical_photons=optical, output=output)))
        done = zqxrays_program("run", path, "--output", folder / name, cwd=folder)
        assert done.returncode == 0, done.stderr
    return folder


def test_photons_of_the_generation_records_are_those_of_the_tracks(runs):
    tracks = np.genfromtxt(runs / "tracks" / "photons.csv", delimiter=",", names=True,
                           dtype=None, encoding="utf-8")
    assert len(tracks) > 2000
    for results in (runs / "gensteps-h5", runs / "gensteps-csv" / "gensteps.csv"):
        photons = zqxrays.photons_from_gensteps(results)
        for column in ("event", "parent_id", "energy_eV", "time_ns"):
            np.testing.assert_array_equal(photons[column], tracks[column], err_msg=column)
        for key, prefix in (("position_mm", ""), ("direction", "direction_"),
                            ("polarization", "polarization_")):
            for k, axis in enumerate("xyz"):
                name = f"{axis}_mm" if key == "position_mm" else prefix + axis
                np.testing.assert_array_equal(photons[key][:, k], tracks[name], err_msg=name)
        np.testing.assert_array_equal(photons["process"], tracks["process"])
        np.testing.assert_array_equal(photons["volume"], tracks["volume"])
    # The photons of a few records alone are theirs.
    everything = zqxrays.photons_from_gensteps(runs / "gensteps-h5")
    some = zqxrays.photons_from_gensteps(runs / "gensteps-h5", records=[3, 0])
    chosen = np.isin(everything["record"], [0, 3])
    assert 0 < len(some["energy_eV"]) < len(everything["energy_eV"])
    np.testing.assert_array_equal(some["energy_eV"], everything["energy_eV"][chosen])


def test_folders_without_generation_records_are_refused(runs):
    with pytest.raises(ValueError, match="holds no generation records"):
        zqxrays.photons_from_gensteps(runs / "tracks")
    with pytest.raises(ValueError, match="merge.json is missing"):
        zqxrays.photons_from_gensteps(runs)
