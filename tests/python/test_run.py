"""Whole runs through the module: the summary and histograms are the files
`zqxrays run` writes, a seed reproduces them, configurations run one after
another in one process, and bad configurations raise ValueError with the
program's message."""
import copy
import csv
import json
import logging
import math
import os

import numpy as np
import pytest

import zqxrays


@pytest.fixture(scope="module")
def cerenkov_config(source_dir):
    config = json.loads((source_dir / "examples" / "cerenkov-water.json").read_text())
    config["layers"][0]["thickness_mm"] = 50
    config["events"] = 4
    return config


def _columns(path):
    with open(path, newline="") as handle:
        rows = list(csv.DictReader(handle))
    return {key: np.array([float(row[key]) for row in rows]) for key in rows[0]}


def test_run_returns_what_the_program_writes(cerenkov_config, zqxrays_program, write_config,
                                             tmp_path):
    config = copy.deepcopy(cerenkov_config)
    config["layers"][0]["sensitive"] = True  # and a read-out of its deposits
    path = write_config(config)
    done = zqxrays_program("run", path, "--seed", 99, "--output", tmp_path / "out", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    result = zqxrays.run(config, seed=99)
    written = json.loads((tmp_path / "out" / "summary.json").read_text())
    assert written.pop("provenance")["seed"] == 99  # the program's files say how they were made
    assert result["summary"] == written
    process = result["summary"]["processes"][0]
    assert process["photons_total"] > 1000
    histograms = result["histograms"]["Cerenkov"]
    for kind in ("energy", "angle", "time"):
        entry = process[f"{kind}_histogram"]
        columns = _columns(tmp_path / "out" / entry["file"])
        assert set(columns) | {"underflow", "overflow"} <= set(histograms[kind])
        for name, values in columns.items():
            np.testing.assert_array_equal(histograms[kind][name], values)
        assert histograms[kind]["count"].dtype == np.int64
        assert (histograms[kind]["count"].sum() + entry["underflow"] + entry["overflow"]
                == process["photons_total"])
    layer = result["summary"]["layers"]["sensitive"][0]
    deposit = _columns(tmp_path / "out" / layer["deposit_histogram"]["file"])
    for name, values in deposit.items():
        np.testing.assert_array_equal(result["layers"]["layer0"]["deposit"][name], values)
    events = _columns(tmp_path / "out" / "events.csv")
    assert set(result["events"]) == set(events) and len(events["event"]) == 4
    for name, values in events.items():
        np.testing.assert_array_equal(result["events"][name], values)
    # The Cerenkov angle of a 10 GeV muon in water: cos = 1 / (beta n), n 1.333 to 1.349.
    angle = histograms["angle"]
    centre = 0.5 * (angle["angle_low_rad"] + angle["angle_high_rad"])
    mean = np.average(centre, weights=angle["count"])
    assert math.acos(1 / 1.3492) - 0.01 < mean < math.acos(1 / 1.3330) + 0.01


def test_a_seed_reproduces_a_run_and_runs_follow_one_another(cerenkov_config, source_dir):
    first = zqxrays.run(cerenkov_config, seed=5)
    again = zqxrays.run(source_dir / "examples" / "cerenkov-water.json", events=4, seed=5)
    other = zqxrays.run(cerenkov_config, seed=6)
    assert first["summary"]["processes"][0]["photons_total"] != \
        other["summary"]["processes"][0]["photons_total"]
    # The example's thicker water gives more light with the same seed.
    assert again["summary"]["processes"][0]["photons_total"] > \
        first["summary"]["processes"][0]["photons_total"]
    repeat = zqxrays.run(cerenkov_config, seed=5)
    assert repeat["summary"] == first["summary"]
    np.testing.assert_array_equal(repeat["histograms"]["Cerenkov"]["time"]["count"],
                                  first["histograms"]["Cerenkov"]["time"]["count"])


def test_configurations_describe_their_materials_whole(cerenkov_config):
    # A formula material met again is the same material; without RINDEX the
    # water of the next configuration gives no light; a later configuration
    # may define a material of an earlier name anew.
    config = copy.deepcopy(cerenkov_config)
    config["materials"].append({"name": "Run test gas", "formula": "CO2",
                                "density_g_cm3": 0.00184, "state": "gas"})
    config["world"]["material"] = "Run test gas"
    assert zqxrays.run(config)["summary"]["processes"][0]["photons_total"] > 0
    assert zqxrays.run(config)["summary"]["processes"][0]["photons_total"] > 0
    del config["materials"][0]["properties"]
    assert zqxrays.run(config)["summary"]["processes"][0]["photons_total"] == 0
    config["materials"][-1]["density_g_cm3"] = 0.002
    assert zqxrays.run(config)["summary"]["processes"][0]["photons_total"] == 0


@pytest.mark.parametrize("change", [
    lambda c: c["processes"][0].update(type="Cerenkof"),
    lambda c: c["gun"].update(particle="muon"),
    lambda c: c.update(events=0),
    lambda c: c["layers"][0].update(material="Water"),
])
def test_bad_configurations_raise_the_programs_message(cerenkov_config, change, zqxrays_program,
                                                       write_config, tmp_path):
    config = copy.deepcopy(cerenkov_config)
    change(config)
    done = zqxrays_program("run", write_config(config), "--output", tmp_path / "out",
                           cwd=tmp_path)
    assert done.returncode == 2
    message = done.stderr.strip().removeprefix("zqxrays: ")
    with pytest.raises(ValueError) as raised:
        zqxrays.run(config)
    assert str(raised.value) == message


def test_bad_arguments_of_run_raise_value_error(cerenkov_config, tmp_path):
    for threads in (0, 1025):
        with pytest.raises(ValueError, match="threads: must lie in 1 to 1024"):
            zqxrays.run(cerenkov_config, threads=threads)
    with pytest.raises(ValueError, match="events"):
        zqxrays.run(cerenkov_config, events=0)
    with pytest.raises(ValueError, match="config: not a JSON document"):
        zqxrays.run(dict(cerenkov_config, seed=float("nan")))
    with pytest.raises(ValueError, match="cannot"):
        zqxrays.run(tmp_path / "missing.json")


def test_a_fatal_report_of_the_library_raises_fatal_error():
    material = zqxrays.formula_material("Run test scintillator", "C9H10", 1.03, "solid")
    material.set_property("FASTCOMPONENT", [2.6, 3.3], [1.0, 1.0])
    with pytest.raises(zqxrays.FatalError, match="not found") as raised:
        zqxrays.scintillation_step(material, "e-", 1.0, 1.0, 0.5)
    assert isinstance(raised.value, RuntimeError)


def test_one_and_three_threads_give_the_same_run(cerenkov_config):
    config = copy.deepcopy(cerenkov_config)
    config["layers"][0]["sensitive"] = True
    config["events"] = 7  # blocks of unequal share among the threads
    one = zqxrays.run(config, seed=11, threads=1)
    three = zqxrays.run(config, seed=11, threads=3)
    assert one["summary"] == three["summary"]
    assert one["summary"]["processes"][0]["photons_total"] > 1000
    for results in ("histograms", "layers"):
        for name, histograms in one[results].items():
            for kind, columns in histograms.items():
                for column, values in columns.items():
                    np.testing.assert_array_equal(three[results][name][kind][column], values)
    for column, values in one["events"].items():
        np.testing.assert_array_equal(three["events"][column], values)


def test_messages_of_every_thread_go_to_logging_not_to_stdout(cerenkov_config, capfd, caplog):
    caplog.set_level(logging.INFO, logger="zqxrays")
    config = copy.deepcopy(cerenkov_config)
    config["processes"][0]["verbose"] = 1  # a line per step, from the threads of the events
    counts = []
    for threads in (1, 3):
        caplog.clear()
        zqxrays.run(config, events=6, threads=threads)
        steps = [r for r in caplog.records if "Exiting from ZqCerenkov::DoIt" in r.getMessage()]
        assert {(r.name, r.levelno) for r in steps} == {("zqxrays", logging.INFO)}
        counts.append(len(steps))
    assert capfd.readouterr().out == ""
    assert counts[0] >= 6 and counts[1] == counts[0]


@pytest.mark.parametrize("threads", [1, 3])
def test_progress_and_interrupts_of_a_run(cerenkov_config, threads):
    import _thread

    calls = []
    result = zqxrays.run(cerenkov_config, events=5, threads=threads,
                         progress=lambda d, n: calls.append((d, n)))
    assert calls == [(1, 5), (2, 5), (3, 5), (4, 5), (5, 5)]
    assert result["summary"]["events"] == 5

    def tasks():
        return len(os.listdir("/proc/self/task"))  # the process's threads, Python's or not

    before = tasks()
    running = []

    def interrupt(done, total):
        calls.append(done)
        running.append(tasks())
        if done == 2:
            _thread.interrupt_main()  # as Ctrl-C would: the run ends after the next event

    calls.clear()
    with pytest.raises(KeyboardInterrupt):
        zqxrays.run(cerenkov_config, events=1000, threads=threads, progress=interrupt)
    assert calls == [1, 2]
    # Progress comes while the events go on: on three threads, the thread that
    # waits for the workers and at least one worker beside the caller (the
    # workers start one after another, so under load the first events may be
    # done before the last worker exists).
    if threads == 1:
        assert running == [before] * 2
    else:
        assert min(running) >= before + 2

    def fail(done, total):
        raise OSError("progress failed")

    with pytest.raises(OSError, match="progress failed"):
        zqxrays.run(cerenkov_config, events=1000, threads=threads, progress=fail)
    # The module runs again after a run was stopped.
    assert zqxrays.run(cerenkov_config, events=1, threads=threads)["summary"]["events"] == 1


def test_an_interrupt_without_progress_ends_a_run_on_threads(cerenkov_config):
    import _thread
    import threading

    # Ctrl-C half a second into a run of some minutes: the run ends well before.
    timer = threading.Timer(0.5, _thread.interrupt_main)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            zqxrays.run(cerenkov_config, events=100000, threads=3)
    finally:
        timer.cancel()


def test_a_number_beyond_the_double_range_is_a_bad_configuration(cerenkov_config):
    with pytest.raises(ValueError, match="seed: the number .* beyond the range of a double"):
        zqxrays.run(dict(cerenkov_config, seed=10**400))
    # numpy numbers count as their values.
    assert zqxrays.run(dict(cerenkov_config, events=np.int64(1)))["summary"]["events"] == 1


def test_set_up_warnings_come_as_runtime_warnings(cerenkov_config):
    config = copy.deepcopy(cerenkov_config)
    del config["materials"][0]["properties"]
    with pytest.warns(RuntimeWarning, match="no material of the world or the layers has a RINDEX"):
        zqxrays.run(config, events=1)


def test_electrons_deposit_and_scintillate_their_collision_loss_only():
    """1 GeV electrons through 1 cm of BGO (8200 photons per MeV): the light
    and the read-out layer follow the collision loss, 12.0 MeV (the ICRU Report 37
    collision stopping power with BGO's I = 534.1 eV integrated over the path,
    the energy falling with the radiation length 7.97 g/cm2 of the PDG tables),
    not the 587 MeV the electron loses mostly to bremsstrahlung; the set-up
    says that the shower is not simulated."""
    config = {
        "materials": [
            {"nist": "Bismuth Germanium oxide",
             "properties": {"FASTCOMPONENT": {"energies_eV": [2.5, 3.0], "values": [1, 1]}},
             "constants": {"SCINTILLATIONYIELD": 8200, "RESOLUTIONSCALE": 1.0,
                           "FASTTIMECONSTANT": 300}},
            {"nist": "Air, Dry (near sea level)"}],
        "world": {"material": "Air, Dry (near sea level)", "size_mm": [100, 100, 100]},
        "layers": [{"name": "crystal", "material": "Bismuth Germanium oxide",
                    "thickness_mm": 10, "sensitive": True}],
        "gun": {"particle": "e-", "kinetic_energy_MeV": 1000, "position_mm": [0, 0, -20],
                "direction": [0, 0, 1]},
        "processes": [{"type": "Scintillation", "birks_saturation": False}],
        "optical_photons": {"mode": "counts"},
        "events": 200,
    }
    with pytest.warns(RuntimeWarning, match="showers are not simulated"):
        result = zqxrays.run(config)
    deposit = result["summary"]["layers"]["sensitive"][0]["ionisation_per_event_mean_MeV"]
    light = result["summary"]["processes"][0]["photons_per_event_mean"]
    assert light / 8200 == pytest.approx(12.0, rel=0.1)
    # The layer keeps it but for the delta electrons whose range exceeds its 1 cm.
    assert 0.75 * light / 8200 < deposit < 1.05 * light / 8200


def _in_a_child(code, source_dir, timeout=120):
    """Runs Python code in a child interpreter with this module (a crash ends the child
    only): its exit status and its output."""
    import subprocess
    import sys
    environment = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=timeout, env=environment, cwd=source_dir)
    return done.returncode, done.stdout + done.stderr


# A progress callable that calls the module again (a run inside a run, a table
# build inside a run, a run inside a table build, a material made, numbers
# drawn) is refused with a RuntimeError naming the call under way, which ends
# the outer call; the interpreter goes on, and the module with it. Functions
# that only compute may be called.
@pytest.mark.parametrize("threads", [1, 2])
def test_calls_from_a_progress_callable_are_refused(cerenkov_config, source_dir, threads):
    code = f"""
import json, zqxrays
config = json.loads({json.dumps(json.dumps(cerenkov_config))})
xtr = json.load(open("examples/xtr-regular.json"))
inner = {{"run": lambda: zqxrays.run(config, events=1),
         "tables": lambda: zqxrays.xtr_tables_from_config(xtr),
         "material": lambda: zqxrays.nist_material("Water, Liquid"),
         "draws": lambda: zqxrays.synchrotron_energies_MeV(1e4, 1.0)}}
read = []
zqxrays.run(config, events=2, threads={threads},
            progress=lambda done, total: read.append(zqxrays.inv_syn_frac_int(0.5)))
print("reads from progress:", len(read))
for name, call in inner.items():
    try:
        zqxrays.run(config, events=3, threads={threads}, progress=lambda done, total: call())
        print(name, "not refused")
    except RuntimeError as error:
        print(name, "refused:", error)
try:
    zqxrays.xtr_tables_from_config(xtr, progress=lambda done, total: zqxrays.run(config, events=1))
    print("run in tables not refused")
except RuntimeError as error:
    print("run in tables refused:", error)
print("after:", zqxrays.run(config, events=1)["summary"]["events"])
"""
    status, output = _in_a_child(code, source_dir)
    assert status == 0, output
    assert "reads from progress: 2" in output, output  # a pure function may be called
    for name in ("run", "tables", "material", "draws"):
        assert (f"{name} refused: zqxrays was called from the progress callable of zqxrays.run, "
                "which is still under way") in output, output
    assert ("run in tables refused: zqxrays was called from the progress callable of an XTR "
            "table build") in output, output
    assert "after: 1" in output, output


# Under an address-space limit the broadcast result of (50000, 1) and
# (1, 50000) cannot be had: MemoryError, not a crash, in every function that
# broadcasts; the arguments themselves are never copied to that shape.
def test_broadcasts_beyond_memory_raise_memory_error(source_dir):
    code = """
import resource, numpy as np, zqxrays
resource.setrlimit(resource.RLIMIT_AS, (6 << 30, 6 << 30))
column, row = np.full((50000, 1), 1000.0), np.full((1, 50000), 1.0)
for name, call in [("energies", lambda: zqxrays.synchrotron_energies_MeV(column, row, seed=1)),
                   ("angular", lambda: zqxrays.synchrotron_angular_density(column, row))]:
    try:
        call()
        print(name, "computed")
    except MemoryError:
        print(name, "MemoryError")
print(zqxrays.synchrotron_energies_MeV(column[:3], row[:, :2], seed=1).shape)
"""
    status, output = _in_a_child(code, source_dir)
    assert status == 0, output
    assert "energies MemoryError" in output and "angular MemoryError" in output, output
    assert "(3, 2)" in output, output
