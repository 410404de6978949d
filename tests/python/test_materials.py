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
    with pytest.raises(ValueError, match="must increase strictly"):
        first.set_property("RINDEX", [3.0, 2.0], [1.5, 1.5])
