#!/usr/bin/env python3
"""Every shipped configuration (examples/*.json) validates against the
configuration schema docs/zqxrays.schema.json, and the schema is no
formality: it refuses a misspelt key, a wrong type and a value out of range.

    schema_examples.py SOURCE_DIR     (CTest runs it; needs python3-jsonschema)
"""
import copy
import glob
import json
import os
import sys

import jsonschema


def main(source):
    with open(os.path.join(source, "docs", "zqxrays.schema.json")) as f:
        schema = json.load(f)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    examples = sorted(glob.glob(os.path.join(source, "examples", "*.json")))
    failures = 0
    for path in examples:
        with open(path) as f:
            errors = list(validator.iter_errors(json.load(f)))
        for error in errors:
            print(f"{os.path.basename(path)}: {'/'.join(map(str, error.path))}: {error.message}")
        failures += bool(errors)
    # A few faults in a valid configuration, each of which must be refused.
    with open(os.path.join(source, "examples", "cerenkov-water.json")) as f:
        good = json.load(f)
    faults = {
        "a misspelt top-level key": lambda c: c.update(event=3),
        "a setting of another process type": lambda c: c["processes"][0].update(yield_factor=2),
        "a string for a number": lambda c: c["gun"].update(kinetic_energy_MeV="1 GeV"),
        "a seed out of range": lambda c: c.update(seed=-1),
        "histogram bins out of range": lambda c: c["processes"][0].update(
            histograms={"energy": {"bins": 0}}),
        "an unknown process type": lambda c: c["processes"][0].update(type="Cerenkof"),
        "a material of two kinds": lambda c: c["materials"][0].update(formula="H2O"),
    }
    for what, spoil in faults.items():
        config = copy.deepcopy(good)
        spoil(config)
        if validator.is_valid(config):
            print(f"the schema accepts {what}")
            failures += 1
    count = len(examples) + len(faults)
    print(f"{count - failures} passed, {failures} failed")
    return 1 if failures or not examples else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
