"""The README's recipe that reads HDF5 records into a pandas DataFrame gives
the names of the label columns (process, volume, material), the same names,
row by row, as the CSV records of the same run."""
import copy
import csv
import re

import pytest

h5py = pytest.importorskip("h5py")
pytest.importorskip("pandas")

AIR = "Air, Dry (near sea level)"


def _recipe(source_dir):
    """The README's recipe, as printed."""
    text = (source_dir / "README.md").read_text()
    found = re.search(r"<!-- hdf5 recipe -->\n```python\n(.*?)```", text, re.S)
    assert found, "the README's HDF5 recipe was not found"
    return found.group(1)


@pytest.mark.parametrize("records, block", [
    ("photons", {"output": {"photons": {"format": "hdf5"}}}),
    ("gensteps", {"optical_photons": {"mode": "gensteps", "format": "hdf5"}}),
])
def test_the_hdf5_recipe_gives_the_names_of_the_labels(records, block, source_dir,
                                                       zqxrays_program, write_config, tmp_path,
                                                       monkeypatch):
    # Muons through two water slabs: records of two volumes.
    water = {"nist": "Water, Liquid",
             "properties": {"RINDEX": {"energies_eV": [2.0, 3.5], "values": [1.333, 1.349]}}}
    config = {"materials": [water, {"nist": AIR}],
              "world": {"material": AIR, "size_mm": [200, 200, 200]},
              "layers": [{"material": "Water, Liquid", "thickness_mm": 5},
                         {"material": "Water, Liquid", "thickness_mm": 5, "name": "second"}],
              "gun": {"particle": "mu-", "kinetic_energy_MeV": 10000, "position_mm": [0, 0, -50],
                      "direction": [0, 0, 1]},
              "processes": [{"type": "Cerenkov"}],
              "events": 3} | block
    path = write_config(config)
    done = zqxrays_program("run", path, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    csv_block = copy.deepcopy(block)
    if "output" in csv_block:
        csv_block["output"]["photons"]["format"] = "csv"
    else:
        csv_block["optical_photons"]["format"] = "csv"
    done = zqxrays_program("run", write_config(config | csv_block, "csv.json"), "--output", "csv",
                           cwd=tmp_path)
    assert done.returncode == 0, done.stderr

    recipe = _recipe(source_dir).replace("photons.h5", f"{records}.h5")
    recipe = recipe.replace('["photons"]', f'["{records}"]')
    monkeypatch.chdir(tmp_path)
    scope = {}
    exec(recipe, scope)
    frame = scope["frame"]
    with open(tmp_path / "csv" / f"{records}.csv", newline="") as handle:
        rows = list(csv.DictReader(handle))
    assert len(frame) == len(rows) >= 6  # a step at least per layer and event
    labels = ["process", "volume"] + (["material"] if records == "gensteps" else [])
    for column in labels:
        assert list(frame[column]) == [row[column] for row in rows], column
    assert set(frame["volume"]) == {"layer0", "second"}
