"""Transition-radiation tables through the module: an XTR yield curve and
spectrum equal what `zqxrays xtr` writes for the same radiator, tables from
parameters equal those from a configuration, and the forward X-ray TR yield
agrees with a numerical integral of the single-interface density."""
import copy
import csv
import json
import logging

import numpy as np
import pytest

import zqxrays

AIR = "Air, Dry (near sea level)"


def _read_csv(path):
    with open(path, newline="") as handle:
        rows = list(csv.DictReader(handle))
    return {key: np.array([float(row[key]) for row in rows]) for key in rows[0]}


def _printed(values):
    """The values as the program prints them: 10 significant digits."""
    return np.array([float(f"{x:.10g}") for x in np.ravel(values)]).reshape(np.shape(values))


@pytest.fixture(scope="module")
def regular_config(source_dir):
    return json.loads((source_dir / "examples" / "xtr-regular.json").read_text())


def test_xtr_yield_and_spectrum_equal_the_program_output(regular_config, zqxrays_program,
                                                         write_config, tmp_path):
    regular_config = copy.deepcopy(regular_config)
    regular_config["processes"][0]["plate_count"] = 80
    regular_config["layers"][0]["thickness_mm"] = 80 * 0.215
    path = write_config(regular_config)
    done = zqxrays_program("xtr", path, "--output", tmp_path / "out", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    program = _read_csv(tmp_path / "out" / "xtr-yield.csv")
    spectrum = _read_csv(tmp_path / "out" / "xtr-spectrum.csv")

    tables = zqxrays.xtr_tables_from_config(regular_config)
    np.testing.assert_array_equal(_printed(tables.lorentz_factor), program["lorentz_factor"])
    np.testing.assert_array_equal(_printed(tables.photons_per_crossing),
                                  program["photons_per_crossing"])
    assert tables.photons_per_crossing.max() > 1.0  # a curve that rises to saturation
    ours = tables.spectrum()
    bins, intervals = ours["photons_per_crossing"].shape
    assert bins * intervals == len(spectrum["photons_per_crossing"])
    np.testing.assert_array_equal(_printed(ours["photons_per_crossing"]).ravel(),
                                  spectrum["photons_per_crossing"])
    # Photon energies in eV, as in the files.
    for edge in ("low", "high"):
        np.testing.assert_array_equal(_printed(ours[f"energy_{edge}_eV"]).ravel(),
                                      spectrum[f"energy_{edge}_eV"])
    np.testing.assert_array_equal(np.repeat(_printed(ours["lorentz_factor"]), intervals),
                                  spectrum["lorentz_factor"])
    # The path form reads the same file.
    np.testing.assert_array_equal(zqxrays.xtr_tables_from_config(path).photons_per_crossing,
                                  tables.photons_per_crossing)


def test_tables_from_parameters_equal_the_configured_ones(regular_config):
    calls = []
    configured = zqxrays.xtr_tables_from_config(regular_config)
    built = zqxrays.xtr_tables("RegularXTRadiator", zqxrays.nist_material("Polypropylene"), AIR,
                               0.015, 0.2, 100, angle_distribution=True,
                               progress=lambda done, total: calls.append((done, total)))
    np.testing.assert_array_equal(built.photons_per_crossing, configured.photons_per_crossing)
    np.testing.assert_array_equal(built.spectrum()["photons_per_crossing"],
                                  configured.spectrum()["photons_per_crossing"])
    assert built.radiator_thickness_mm == pytest.approx(21.5)
    # One step per Lorentz-factor bin of the energy table and of the angle tables.
    assert calls == [(done, 100) for done in range(101)]

    angles = built.angle_tables()
    bins, energies, nodes = angles["cumulative"].shape
    assert (bins, energies) == (50, len(angles["energy_eV"]))
    assert angles["energy_eV"][0] == pytest.approx(1000.0)  # the tables start at 1 keV
    # Cumulative from each node to the last: falling along the nodes, 0 at the end.
    assert np.all(np.diff(angles["cumulative"], axis=2) <= 0)
    np.testing.assert_array_equal(angles["cumulative"][:, :, -1], 0)
    with pytest.raises(ValueError, match="angle_distribution"):
        zqxrays.xtr_tables("RegularXTRadiator", "Polypropylene", AIR, 0.015, 0.2, 10).angle_tables()


def test_resonance_angle_tables_is_the_configurations_setting(regular_config):
    config = copy.deepcopy(regular_config)
    config["processes"][0].update(plate_count=20, angle_distribution=True,
                                  resonance_angle_tables=False)
    config["layers"][0]["thickness_mm"] = 20 * 0.215
    configured = zqxrays.xtr_tables_from_config(config).angle_tables()
    integral = zqxrays.xtr_tables("RegularXTRadiator", "Polypropylene", AIR, 0.015, 0.2, 20,
                                  angle_distribution=True,
                                  resonance_angle_tables=False).angle_tables()
    resonances = zqxrays.xtr_tables("RegularXTRadiator", "Polypropylene", AIR, 0.015, 0.2, 20,
                                    angle_distribution=True).angle_tables()
    for key in ("theta2_rad2", "cumulative"):
        np.testing.assert_array_equal(integral[key], configured[key])
    assert not np.array_equal(integral["theta2_rad2"], resonances["theta2_rad2"])


@pytest.mark.parametrize("change, message", [
    (dict(kind="RegularXTRadiatr"), "processes[0].type: unknown process"),
    (dict(plate_thickness_mm=0.0), "plate_thickness_mm"),
    (dict(plate_count=0), "plate_count"),
    (dict(gas_material="Unobtainium"), "Unobtainium"),
    (dict(kind="GammaXTRadiator"), "alpha_plate"),
    (dict(particle="electron"), "particle: unknown particle"),
])
def test_bad_radiator_parameters_raise_value_error_naming_them(change, message):
    arguments = dict(kind="RegularXTRadiator", plate_material="Polypropylene", gas_material=AIR,
                     plate_thickness_mm=0.015, gas_thickness_mm=0.2, plate_count=10)
    arguments.update(change)
    with pytest.raises(ValueError, match=message.replace("[", r"\[").replace("]", r"\]")):
        zqxrays.xtr_tables(**arguments)


def test_a_progress_callback_that_raises_or_an_interrupt_stops_the_build():
    calls = []

    def progress(done, total):
        calls.append(done)
        if done == 10:
            raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        zqxrays.xtr_tables("RegularXTRadiator", "Polypropylene", AIR, 0.015, 0.2, 10,
                           progress=progress)
    assert calls == list(range(11))

    import _thread

    calls.clear()

    def interrupt(done, total):
        calls.append(done)
        if done == 3:
            _thread.interrupt_main()  # as Ctrl-C would: the build ends at its next step

    with pytest.raises(KeyboardInterrupt):
        zqxrays.xtr_tables("RegularXTRadiator", "Polypropylene", AIR, 0.015, 0.2, 10,
                           progress=interrupt)
    assert calls == [0, 1, 2, 3]
    # The library is fit for the next build.
    tables = zqxrays.xtr_tables("RegularXTRadiator", "Polypropylene", AIR, 0.015, 0.2, 10)
    assert tables.photons_per_crossing[-1] > 0


def _forward_tr_yield(gamma, plasma1_keV, plasma2_keV, energy_max_keV):
    """Photons per crossing of one interface: the density
    (alpha / pi) (theta2 / E) (1 / (a1 + theta2) - 1 / (a2 + theta2))^2,
    a_i = 1 / gamma^2 + (omega_i / E)^2, integrated numerically (trapezoids on
    log grids) over theta2 up to the tables' cut and over E from 1 keV."""
    theta2_max = min(max(1.0e4 / gamma**2, 5.0e-6), 1.0e-3)
    energy = np.geomspace(1.0, energy_max_keV, 801)[:, None]
    theta2 = np.concatenate([[0.0], np.geomspace(1e-14, theta2_max, 3000)])[None, :]
    a1 = 1 / gamma**2 + (plasma1_keV / energy) ** 2
    a2 = 1 / gamma**2 + (plasma2_keV / energy) ** 2
    density = theta2 / energy * (1 / (a1 + theta2) - 1 / (a2 + theta2)) ** 2
    per_energy = np.trapz(density, theta2, axis=1)
    return (1 / 137.035999084) / np.pi * np.trapz(per_energy, energy[:, 0])


def test_forward_tr_tables_agree_with_the_single_interface_integral(source_dir):
    from_config = zqxrays.forward_tr_tables_from_config(source_dir / "examples" / "forward-xtr.json")
    calls = []
    tables = zqxrays.forward_tr_tables("Polypropylene", AIR,
                                       progress=lambda done, total: calls.append((done, total)))
    assert calls[0] == (0, 100) and calls[-1] == (100, 100)
    np.testing.assert_array_equal(tables.photons_per_crossing["first_to_second"],
                                  from_config.photons_per_crossing["first_to_second"])
    photons = tables.photons_per_crossing
    # The density is symmetric in the two media.
    np.testing.assert_allclose(photons["first_to_second"], photons["second_to_first"], rtol=1e-12)
    spectrum = tables.spectrum("second_to_first")
    plate = zqxrays.nist_material("Polypropylene").plasma_energy_eV / 1000
    air = zqxrays.nist_material(AIR).plasma_energy_eV / 1000
    angles = tables.angle_table()
    for k in (5, 30, 45):
        # The energy table counts up to its node before the last (which holds
        # 0), the angle table over the whole energy range.
        gamma, energies = tables.lorentz_factor[k], spectrum["energy_eV"][k] / 1000
        assert photons["first_to_second"][k] == pytest.approx(
            _forward_tr_yield(gamma, plate, air, energies[-2]), rel=1e-4)
        assert angles["photons_above"][k, 0] == pytest.approx(
            _forward_tr_yield(gamma, plate, air, energies[-1]), rel=5e-3)
    with pytest.raises(ValueError, match="direction"):
        tables.spectrum("upstream")


def test_calls_from_several_threads_take_turns():
    import threading

    def build():
        return zqxrays.xtr_tables("RegularXTRadiator", "Polypropylene", AIR, 0.015, 0.2, 50,
                                  progress=lambda done, total: zqxrays.inv_syn_frac_int([0.5]))

    alone = build().photons_per_crossing
    results = [None] * 4

    def work(i):
        results[i] = build().photons_per_crossing

    threads = [threading.Thread(target=work, args=(i,)) for i in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for result in results:
        np.testing.assert_array_equal(result, alone)


def test_the_librarys_messages_go_to_logging_not_to_stdout(capfd, caplog):
    caplog.set_level(logging.INFO, logger="zqxrays")
    zqxrays.xtr_tables("RegularXTRadiator", "Polypropylene", AIR, 0.015, 0.2, 7)
    assert capfd.readouterr().out == ""
    plates = [r for r in caplog.records if "number of TR radiator plates = 7" in r.getMessage()]
    assert [(r.name, r.levelno) for r in plates] == [("zqxrays", logging.INFO)]


def test_tables_alive_when_the_interpreter_ends_end_cleanly():
    import subprocess
    import sys

    script = ("import zqxrays\n"
              "xtr = zqxrays.xtr_tables('RegularXTRadiator', 'Polypropylene', "
              f"'{AIR}', 0.015, 0.2, 5)\n"
              f"tr = zqxrays.forward_tr_tables('Polypropylene', '{AIR}')\n")
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr


def test_xtr_yields_carry_the_charge_squared_of_the_particle():
    electron = zqxrays.xtr_tables("RegularXTRadiator", "Polypropylene", AIR, 0.015, 0.2, 20)
    alpha = zqxrays.xtr_tables("RegularXTRadiator", "Polypropylene", AIR, 0.015, 0.2, 20,
                               particle="alpha")
    np.testing.assert_allclose(alpha.photons_per_crossing, 4 * electron.photons_per_crossing,
                               rtol=1e-14)


def test_yields_and_spectra_between_the_bins_are_those_tracking_gives():
    tables = zqxrays.xtr_tables("RegularXTRadiator", "Polypropylene", AIR, 0.015, 0.2, 20)
    gamma, photons = tables.lorentz_factor, tables.photons_per_crossing
    # At the bins their own values; a quarter of the way from one to the next,
    # three quarters of the one and one of the next; below the first none;
    # from the last on the last's.
    np.testing.assert_allclose(tables.photons_per_crossing_at(gamma), photons, rtol=1e-14)
    quarter = 0.75 * gamma[16] + 0.25 * gamma[17]
    assert tables.photons_per_crossing_at(quarter) == pytest.approx(
        0.75 * photons[16] + 0.25 * photons[17], rel=1e-12)
    edges = tables.photons_per_crossing_at([[0.9 * gamma[0], 1e7]])
    assert edges.shape == (1, 2)
    np.testing.assert_array_equal(edges, [[0.0, photons[-1]]])
    spectrum = tables.spectrum(lorentz_factor=[quarter, 2 * gamma[-1]])
    np.testing.assert_allclose(spectrum["photons_per_crossing"].sum(axis=1),
                               tables.photons_per_crossing_at([quarter, 2 * gamma[-1]]),
                               rtol=1e-12)
    np.testing.assert_array_equal(spectrum["energy_low_eV"][0], tables.spectrum()["energy_low_eV"][0])
    with pytest.raises(ValueError, match="lorentz_factor"):
        tables.photons_per_crossing_at(0.5)

    # Tracking at that Lorentz factor: Poisson counts of that mean, far from
    # either bin's and from the blend with the weights swapped (20 % off).
    events = 20000
    config = {"materials": [{"nist": "Polypropylene"}, {"nist": AIR}],
              "world": {"material": AIR, "size_mm": [100, 100, 100]},
              "layers": [{"name": "radiator", "material": AIR, "thickness_mm": 4.3}],
              "gun": {"particle": "e-", "kinetic_energy_MeV": (quarter - 1) * 0.51099891,
                      "position_mm": [0, 0, -10], "direction": [0, 0, 1]},
              "processes": [{"type": "RegularXTRadiator", "radiator_layer": "radiator",
                             "plate_material": "Polypropylene", "gas_material": AIR,
                             "plate_thickness_mm": 0.015, "gas_thickness_mm": 0.2,
                             "plate_count": 20}]}
    tracked = zqxrays.run(config, events=events, seed=5, threads=2)["summary"]["processes"][0]
    expected = tables.photons_per_crossing_at(quarter)
    assert abs(tracked["photons_per_event_mean"] - expected) < 4 * np.sqrt(expected / events)


def test_forward_tr_between_the_bins():
    tables = zqxrays.forward_tr_tables("Polypropylene", AIR)
    gamma = tables.lorentz_factor
    photons = tables.photons_per_crossing["second_to_first"]
    quarter = 0.75 * gamma[20] + 0.25 * gamma[21]
    assert tables.photons_per_crossing_at(quarter, "second_to_first") == pytest.approx(
        0.75 * photons[20] + 0.25 * photons[21], rel=1e-12)
    np.testing.assert_allclose(tables.photons_per_crossing_at(gamma),
                               tables.photons_per_crossing["first_to_second"], rtol=1e-14)
    at = tables.spectrum("second_to_first", lorentz_factor=[gamma[20], quarter])
    bins = tables.spectrum("second_to_first")
    np.testing.assert_array_equal(at["energy_eV"][1], bins["energy_eV"][21])
    np.testing.assert_allclose(at["photons_above"][0], bins["photons_above"][20], rtol=1e-14)
    np.testing.assert_allclose(at["photons_above"][1],
                               0.75 * bins["photons_above"][20] + 0.25 * bins["photons_above"][21],
                               rtol=1e-12)
