"""Shared fixtures of the Python module's tests: the programs they compare
with (from the environment CTest sets) and a scratch folder per test."""
import json
import os
import pathlib
import subprocess

import pytest


def _environment(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run these tests through ctest")
    return value


@pytest.fixture(scope="session")
def source_dir():
    return pathlib.Path(_environment("ZQ_SOURCE_DIR"))


@pytest.fixture(scope="session")
def zqxrays_program():
    """Runs the zqxrays program with arguments in a folder; returns the result."""
    binary = _environment("ZQXRAYS_BINARY")

    def run(*arguments, cwd):
        return subprocess.run([binary, *map(str, arguments)], cwd=cwd, capture_output=True,
                              text=True, check=False)

    return run


@pytest.fixture(scope="session")
def cerenkov_yield_program():
    return _environment("ZQ_CERENKOV_YIELD")


@pytest.fixture
def write_config(tmp_path):
    """Writes a configuration dict as JSON into the test's folder; returns the path."""

    def write(config, name="config.json"):
        path = tmp_path / name
        path.write_text(json.dumps(config))
        return path

    return write
