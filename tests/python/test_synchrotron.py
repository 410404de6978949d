"""Synchrotron functions through the module: the inverse spectrum of the
Chebyshev fits against the quadrature of the in-matter process, sampled
energies against the mean 8 / (15 sqrt 3) of the critical energy
(1.5 hbar c^2 gamma^2 B / m_e), and the angular density against its integral
identity."""
import numpy as np
import pytest

import zqxrays

# 1.5 hbar e B / m_e per tesla (eV): the critical energy is this times gamma^2 B.
CRITICAL_EV_PER_TESLA = 1.5 * 1.15767636e-4


def test_inverse_spectrum_inverts_the_probability_above():
    x = np.array([0.01, 0.2, 0.5, 0.8, 0.95, 0.999])
    xi = zqxrays.inv_syn_frac_int(x)
    np.testing.assert_allclose(zqxrays.synchrotron_probability_above(xi), 1 - x, rtol=1e-5,
                               atol=1e-7)
    with pytest.raises(ValueError, match=r"x: must lie in \[0, 1\)"):
        zqxrays.inv_syn_frac_int([0.5, 1.0])


@pytest.mark.parametrize("model", ["field", "matter"])
def test_sampled_energies_have_the_mean_of_the_universal_spectrum(model):
    gamma = np.array([2.0e3, 2.0e4, 2.0e5])[:, None]
    field = np.array([0.5, 2.0])[None, :]
    energies = np.stack([zqxrays.synchrotron_energies_MeV(gamma, field, seed=s, model=model)
                         for s in range(4000)])
    assert energies.shape == (4000, 3, 2)
    critical_MeV = CRITICAL_EV_PER_TESLA * gamma**2 * field * 1e-6
    ratio = energies / critical_MeV
    mean, error = ratio.mean(), ratio.std() / np.sqrt(ratio.size)
    assert abs(mean - 8 / (15 * np.sqrt(3))) < 4 * error
    np.testing.assert_array_equal(zqxrays.synchrotron_energies_MeV(gamma, field, seed=3,
                                                                   model=model),
                                  energies[3])


def test_angular_density_integrates_to_the_universal_function():
    xi = np.array([0.1, 1.0, 3.0])
    g = np.linspace(0, 8, 401)  # the density is even in g
    density = zqxrays.synchrotron_angular_density(xi[:, None], g[None, :])
    integral = 2 * np.trapz(density, g, axis=1)
    # F(xi) = xi int_xi^inf K_5/3 from the normalised power spectrum.
    universal = 8 * np.pi / (9 * np.sqrt(3)) * zqxrays.synchrotron_power_spectrum(xi)
    np.testing.assert_allclose(integral, 2 * np.pi / np.sqrt(3) * universal, rtol=1e-4)
    assert zqxrays.synchrotron_power_spectrum([-1.0])[0] == 1.0
