"""Cerenkov and scintillation through the module: the yield is the C++ one
digit for digit and the Frank-Tamm closed form; the photons of one step lie
on the Cerenkov cone of their own energy along the step; scintillation counts
follow Birks' law exactly when the resolution scale is 0."""
import subprocess

import numpy as np
import pytest

import zqxrays

# A real water index; beta just above threshold (1/1.3330 = 0.75019) and in the
# band where the tabulated integral makes the yield slightly negative.
ENERGY_EV = [2.0, 2.25, 2.5, 2.75, 3.0, 3.25, 3.5]
INDEX = [1.3330, 1.3349, 1.3370, 1.3394, 1.3422, 1.3455, 1.3492]
# Frank-Tamm: alpha / (hbar c) photons per eV and mm for unit charge.
ALPHA_OVER_HBARC = (1 / 137.035999084) / 1.973269804e-4


@pytest.fixture(scope="module")
def water():
    material = zqxrays.nist_material("Water, Liquid")
    material.set_property("RINDEX", ENERGY_EV, INDEX)
    return material


def test_cerenkov_yield_equals_the_cpp_yield(water, cerenkov_yield_program):
    pairs = [(1.0, b) for b in (0.5, 0.7412, 0.7445, 0.7460, 0.75, 0.8, 0.95, 0.999999, 1.0)]
    pairs += [(2.0, 0.9), (-1.0, 0.9), (0.5, 0.99)]
    text = " ".join(map(repr, ENERGY_EV)) + "\n" + " ".join(map(repr, INDEX)) + "\n"
    text += "".join(f"{q!r} {b!r}\n" for q, b in pairs)
    cpp = subprocess.run([cerenkov_yield_program], input=text, capture_output=True, text=True,
                         check=True)
    expected = np.array([float(line) for line in cpp.stdout.split()])
    charges, betas = np.array(pairs).T
    python = np.array([zqxrays.cerenkov_photons_per_mm(water, b, charge=q)
                       for q, b in zip(charges, betas)])
    assert np.any(expected > 10) and np.any(expected == 0)
    np.testing.assert_array_equal(python, expected)
    # Vectorised over any shape, by material object or by name.
    grid = betas[charges == 1].reshape(3, 3)
    np.testing.assert_array_equal(zqxrays.cerenkov_photons_per_mm("Water, Liquid", grid),
                                  expected[:9].reshape(3, 3))


def test_cerenkov_yield_of_a_constant_index_is_frank_tamm():
    glass = zqxrays.formula_material("Test glass", "SiO2", 2.2, "solid")
    glass.set_property("RINDEX", [1.5, 4.0], [1.5, 1.5])
    beta = np.array([0.6, 0.7, 0.9, 1.0])
    expected = ALPHA_OVER_HBARC * 2.5 * np.clip(1 - 1 / (beta * 1.5) ** 2, 0, None) * 4
    np.testing.assert_allclose(zqxrays.cerenkov_photons_per_mm(glass, beta, charge=2),
                               expected, rtol=1e-6)


def test_cerenkov_step_photons_lie_on_their_cone_along_the_step(water):
    start, direction = np.array([1.0, -2.0, 3.0]), np.array([0.0, 0.6, 0.8])
    photons = zqxrays.cerenkov_step(water, "mu-", 1000.0, 20.0, start_mm=start,
                                    direction=direction * 5, seed=11)
    n = len(photons["energy_eV"])
    mean = 20.0 * zqxrays.cerenkov_photons_per_mm(water, _beta(1000.0, 105.6583755))
    assert abs(n - mean) < 5 * np.sqrt(mean)
    energy = photons["energy_eV"]
    assert energy.min() >= 2.0 and energy.max() <= 3.5
    index = np.interp(energy, ENERGY_EV, INDEX)
    beta = _beta(1000.0, 105.6583755)
    np.testing.assert_allclose(photons["direction"] @ direction, 1 / (beta * index), atol=1e-9)
    np.testing.assert_allclose(np.einsum("ij,ij->i", photons["polarization"],
                                         photons["direction"]), 0, atol=1e-9)
    along = (photons["position_mm"] - start) @ direction
    assert along.min() >= 0 and along.max() <= 20.0
    np.testing.assert_allclose(photons["time_ns"], along / (beta * 299.792458), rtol=1e-9)
    again = zqxrays.cerenkov_step(water, "mu-", 1000.0, 20.0, start_mm=start,
                                  direction=direction * 5, seed=11)
    for key, values in photons.items():
        np.testing.assert_array_equal(values, again[key])


@pytest.mark.parametrize("call, message", [
    (lambda w: zqxrays.cerenkov_photons_per_mm(w, [0.9, 1.2]), "beta: must lie in 0 to 1"),
    (lambda w: zqxrays.cerenkov_photons_per_mm("Air, Dry (near sea level)", 0.9),
     "has no \"RINDEX\" property"),
    (lambda w: zqxrays.cerenkov_step(w, "muon", 1000.0, 1.0), "particle: unknown particle"),
    (lambda w: zqxrays.cerenkov_step(w, "mu-", 1000.0, 1.0, direction=[0, 0, 0]),
     "direction: must not be the zero vector"),
    (lambda w: zqxrays.cerenkov_step(w, "mu-", 1000.0, -1.0), "length_mm"),
    (lambda w: zqxrays.cerenkov_step(w, "mu-", 1.0, 1.0, energy_loss_MeV=2.0), "energy_loss_MeV"),
    (lambda w: zqxrays.cerenkov_step(w, "mu-", 1.0, 1.0, seed=-3), "seed"),
])
def test_bad_arguments_raise_value_error_naming_them(water, call, message):
    with pytest.raises(ValueError, match=message.replace("(", r"\(")):
        call(water)


def _beta(kinetic, mass):
    gamma = 1 + kinetic / mass
    return np.sqrt(1 - 1 / gamma**2)


@pytest.fixture(scope="module")
def scintillator():
    material = zqxrays.nist_material("Plastic Scintillator (Vinyltoluene based)")
    material.set_property("FASTCOMPONENT", [2.6, 2.9, 3.3], [0.2, 1.0, 0.1])
    material.set_constant("SCINTILLATIONYIELD", 10000.0)
    material.set_constant("RESOLUTIONSCALE", 0.0)
    material.set_constant("FASTTIMECONSTANT", 2.1)
    return material


@pytest.mark.parametrize("deposit, length, birks", [
    (1.0, 5.0, None), (1.0, 5.0, 0.126), (3.0, 0.5, 0.126), (0.2, 10.0, 0.0)])
def test_scintillation_count_follows_birks_law(scintillator, deposit, length, birks):
    photons = zqxrays.scintillation_step(scintillator, "proton", 50.0, length, deposit,
                                         birks_mm_MeV=birks, seed=5)
    visible = deposit / (1 + (birks or 0.0) * deposit / length)
    assert len(photons["energy_eV"]) == round(10000.0 * visible)
    assert photons["energy_eV"].min() >= 2.6 and photons["energy_eV"].max() <= 3.3
    assert photons["time_ns"].min() >= 0
    # Exponential decay of 2.1 ns on top of the flight along the step.
    assert abs(photons["time_ns"].mean() - 2.1) < 0.2


def test_a_stopping_yield_table_gives_the_light_of_the_energy_lost(scintillator):
    # The light of a proton stopping from E: 50 photons from 0.1 MeV, 16000 from 5 MeV.
    scintillator.set_yield_property("PROTONSCINTILLATIONYIELD", [0.1, 1.0, 5.0], [50, 1500, 16000])
    scintillator.set_yield_property("ELECTRONSCINTILLATIONYIELD", [0.1, 10.0], [100, 10000])
    def photons(table, energy, deposit):
        return len(zqxrays.scintillation_step(scintillator, "proton", energy, 0.1, deposit,
                                              by_particle_type=True, yield_table=table,
                                              seed=3)["energy_eV"])
    assert photons("stopping", 5.0, 4.0) == 16000 - 1500
    assert photons("stopping", 5.0, 2.0) + photons("stopping", 3.0, 2.0) == 16000 - 1500
    assert photons("deposit", 5.0, 4.0) == round(1500 + (16000 - 1500) * 3.0 / 4.0)
    with pytest.raises(ValueError, match="yield_table"):
        photons("range", 5.0, 4.0)


def test_scintillation_refuses_what_it_cannot_use(scintillator):
    with pytest.raises(ValueError, match="energy_deposit_MeV"):
        zqxrays.scintillation_step(scintillator, "e-", 1.0, 1.0, 2.0)
    with pytest.raises(ValueError, match="by_particle_type"):
        zqxrays.scintillation_step(scintillator, "e-", 1.0, 1.0, 0.5, birks_mm_MeV=0.1,
                                   by_particle_type=True)


# Fast light at 2.0-2.4 eV, slow at 3.0-3.4 eV, YIELDRATIO 0.5: a share of 1 puts
# every photon into the fast component, none takes YIELDRATIO, beyond 1 is
# refused; the step and a configured run alike.
def test_fast_yield_share_of_one_is_all_fast():
    material = zqxrays.formula_material("Test two-component plastic", "C9H10", 1.03, "solid")
    material.set_property("FASTCOMPONENT", [2.0, 2.4], [1.0, 1.0])
    material.set_property("SLOWCOMPONENT", [3.0, 3.4], [1.0, 1.0])
    constants = {"SCINTILLATIONYIELD": 2000.0, "RESOLUTIONSCALE": 1.0, "YIELDRATIO": 0.5,
                 "FASTTIMECONSTANT": 2.0, "SLOWTIMECONSTANT": 20.0}
    for key, value in constants.items():
        material.set_constant(key, value)
    for share, fast in [(1.0, 1.0), (0.0, 0.0), (None, 0.5), (0.25, 0.25)]:
        energies = zqxrays.scintillation_step(material, "e-", 10.0, 1.0, 1.0,
                                              fast_yield_share=share, seed=3)["energy_eV"]
        assert len(energies) > 1500
        assert np.mean(energies < 2.7) == pytest.approx(fast, abs=0.002), share
    with pytest.raises(ValueError, match="fast_yield_share: must be a number from 0 to 1"):
        zqxrays.scintillation_step(material, "e-", 10.0, 1.0, 1.0, fast_yield_share=1.5)

    properties = {key: {"energies_eV": low_high, "values": [1.0, 1.0]}
                  for key, low_high in (("FASTCOMPONENT", [2.0, 2.4]),
                                        ("SLOWCOMPONENT", [3.0, 3.4]))}
    config = {"materials": [dict(material.config_entry, properties=properties,
                                 constants=constants)],
              "world": {"material": material.name, "size_mm": [100, 100, 100]},
              "gun": {"particle": "e-", "kinetic_energy_MeV": 1.0, "position_mm": [0, 0, 0],
                      "direction": [0, 0, 1]},
              "processes": [{"type": "Scintillation", "fast_yield_share": 1,
                             "histograms": {"energy": {"min": 1.5, "max": 3.5, "bins": 2}}}]}
    counts = zqxrays.run(config, events=2)["histograms"]["Scintillation"]["energy"]["count"]
    assert counts[0] > 1000 and counts[1] == 0
    config["processes"][0]["fast_yield_share"] = 1.5
    with pytest.raises(ValueError,
                       match=r"processes\[0\].fast_yield_share: must be a number from 0 to 1"):
        zqxrays.run(config, events=1)
