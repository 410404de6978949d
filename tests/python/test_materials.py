"""Materials through the module against published values: electron density
and plasma energy of water, photo-absorption of water and lead from the XCOM
tables; formula materials made again are the same material."""
import numpy as np
import pytest

import zqxrays

AVOGADRO = 6.02214076e23


def test_water_against_its_published_constants():
    water = zqxrays.nist_material("Water, Liquid")
    assert water.name == "Water, Liquid" and water.state == "liquid"
    assert water.density_g_cm3 == pytest.approx(1.0)
    # Z/A of H2O: 10 electrons per 18.0153 g/mol.
    assert water.electron_density_per_mm3 == pytest.approx(
        AVOGADRO * 10 / 18.0153 / 1000, rel=1e-3)
    # hbar omega_p = 28.816 sqrt(rho Z/A) eV: 21.469 eV for water.
    assert water.plasma_energy_eV == pytest.approx(21.469, rel=1e-3)
    assert "Water, Liquid" in zqxrays.nist_names()
    assert water.config_entry == {"nist": "Water, Liquid"}


@pytest.mark.parametrize("name, energy_keV, photoelectric_cm2_g", [
    # XCOM photoelectric absorption.
    ("Water, Liquid", 10.0, 4.944),
    ("Water, Liquid", 30.0, 0.1464),
    ("Lead", 100.0, 5.237),
])
def test_photo_absorption_against_xcom(name, energy_keV, photoelectric_cm2_g):
    material = (zqxrays.element_material(name, "Pb", "solid") if name == "Lead"
                else zqxrays.nist_material(name))
    mu = material.photo_absorption_per_mm(np.array([[energy_keV * 1000]]))
    assert mu.shape == (1, 1)
    assert mu[0, 0] == pytest.approx(photoelectric_cm2_g * material.density_g_cm3 / 10, rel=0.03)


def test_materials_made_again_and_refused():
    first = zqxrays.formula_material("Test polyethylene", "C2H4", 0.93, "solid")
    again = zqxrays.formula_material("Test polyethylene", "C2H4", 0.93, "solid")
    assert again.name == first.name and again.electron_density_per_mm3 == \
        first.electron_density_per_mm3
    assert first.config_entry == {"name": "Test polyethylene", "formula": "C2H4",
                                  "density_g_cm3": 0.93, "state": "solid"}
    with pytest.raises(ValueError, match="exists already with another definition"):
        zqxrays.formula_material("Test polyethylene", "C2H4", 0.94, "solid")
    with pytest.raises(ValueError, match="not a chemical formula"):
        zqxrays.formula_material("Test junk", "C2Qq4", 1.0, "solid")
    with pytest.raises(ValueError, match="not a compound of xraylib's NIST list"):
        zqxrays.nist_material("Unobtainium")
    with pytest.raises(ValueError, match='closest: "Water, Liquid"'):
        zqxrays.nist_material("Watr")
    with pytest.raises(ValueError, match="state: unknown state"):
        zqxrays.formula_material("Test plasma", "H2", 1.0, "plasma")
    with pytest.raises(ValueError, match="density_g_cm3"):
        zqxrays.formula_material("Test vacuum", "H2", 0.0, "gas")
    with pytest.raises(ValueError, match="strictly increasing"):
        first.set_property("RINDEX", [3.0, 2.0], [1.5, 1.5])


def _reader_message(material, properties=None, constants=None):
    """The message with which zqxrays.run refuses a configuration whose first
    material has these properties and constants."""
    entry = dict(material.config_entry)
    entry.update({key: value for key, value in
                  (("properties", properties), ("constants", constants)) if value})
    config = {"materials": [entry], "world": {"material": material.name,
                                              "size_mm": [10, 10, 10]},
              "gun": {"particle": "e-", "kinetic_energy_MeV": 1, "position_mm": [0, 0, 0],
                      "direction": [0, 0, 1]},
              "processes": [{"type": "Cerenkov"}]}
    with pytest.raises(ValueError) as refused:
        zqxrays.run(config, events=1)
    return str(refused.value)


# What the configuration reader refuses, the module refuses with the same
# message: the wavelengths in nm of a RINDEX table, 1e300 eV, one point, an
# index of 0, a negative yield, an unknown constant.
@pytest.mark.parametrize("key, energies, values, message", [
    ("RINDEX", [354.0, 620.0], [1.35, 1.33],
     "RINDEX.energies_eV[0]: must be from 0.1 to 100 eV, not 354 eV: an optical photon "
     "carries 1.2-12 eV (1000-100 nm); were wavelengths in nm given?"),
    ("RINDEX", [2.0, 1e300], [1.33, 1.33], "RINDEX.energies_eV[1]: must be a finite number"),
    ("RINDEX", [2.0], [1.33], "RINDEX.values: RINDEX needs 2 points at least"),
    ("RINDEX", [2.0, 3.0], [1.33, 0.0], "RINDEX.values[1]: must be greater than 0"),
    ("FASTCOMPONENT", [0.05, 3.0], [1.0, 1.0], "FASTCOMPONENT.energies_eV[0]: must be from 0.1"),
    ("ABSLENGTH", [2.0, 3.0], [1.0, -1.0], "ABSLENGTH.values[1]: absorption lengths"),
    ("NOSUCHKEY", [2.0, 3.0], [1.0, 1.0], "NOSUCHKEY: unknown property; allowed: ABSLENGTH"),
])
def test_properties_the_reader_refuses_are_refused_alike(key, energies, values, message):
    material = zqxrays.formula_material("Test refused glass", "SiO2", 2.2, "solid")
    with pytest.raises(ValueError) as refused:
        material.set_property(key, energies, values)
    assert str(refused.value).startswith(message), refused.value
    reader = _reader_message(material, properties={key: {"energies_eV": energies,
                                                         "values": values}})
    assert reader.startswith("materials[0].properties." + str(refused.value)), reader


@pytest.mark.parametrize("key, value, message", [
    ("SCINTILLATIONYIELD", -1.0, "SCINTILLATIONYIELD: must be 0 or more"),
    ("YIELDRATIO", 1e200, "YIELDRATIO: must be a finite number from -1e+154 to 1e+154"),
    ("FASTTIMECONST", 2.0, "FASTTIMECONST: unknown key; allowed: FASTSCINTILLATIONRISETIME"),
])
def test_constants_the_reader_refuses_are_refused_alike(key, value, message):
    material = zqxrays.formula_material("Test refused scintillator", "C9H10", 1.03, "solid")
    with pytest.raises(ValueError) as refused:
        material.set_constant(key, value)
    assert str(refused.value).startswith(message), refused.value
    reader = _reader_message(material, constants={key: value})
    assert reader.startswith("materials[0].constants." + str(refused.value)), reader


def test_yields_over_deposits_are_not_photon_properties():
    material = zqxrays.formula_material("Test yields", "C9H10", 1.03, "solid")
    with pytest.raises(ValueError, match="ELECTRONSCINTILLATIONYIELD: a yield over deposited"):
        material.set_property("ELECTRONSCINTILLATIONYIELD", [2.0, 3.0], [1.0, 2.0])
    with pytest.raises(ValueError, match="RINDEX: a property over photon energy"):
        material.set_yield_property("RINDEX", [2.0, 3.0], [1.3, 1.3])
    with pytest.raises(ValueError, match=r"energies_MeV\[1\]: must be above 0 and at most 1e\+20"):
        material.set_yield_property("ELECTRONSCINTILLATIONYIELD", [1.0, 2e20], [1.0, 2.0])


# Arguments whose results would not be finite numbers.
def test_arguments_beyond_finite_results_are_refused():
    water = zqxrays.nist_material("Water, Liquid")
    with pytest.raises(ValueError, match="energy_eV: photon energies must be from 0.001 to"):
        water.photo_absorption_per_mm(np.array([5e-324]))
    glass = zqxrays.formula_material("Test refused glass", "SiO2", 2.2, "solid")
    glass.set_property("RINDEX", [2.0, 3.0], [1.5, 1.5])
    with pytest.raises(ValueError, match="charge: must be a number from -120 to 120"):
        zqxrays.cerenkov_photons_per_mm(glass, 0.9, charge=1e200)
    with pytest.raises(ValueError, match="lorentz_factor: must hold numbers from 1 to"):
        zqxrays.synchrotron_energies_MeV(1e300, 1.0)
    assert np.isfinite(zqxrays.synchrotron_energies_MeV(1.9e20, 1.0, seed=1))
