// `zqxrays validate`: each process run against an independent reference
// (closed forms, numerical integrals done apart from the library's, published
// values), with fixed seeds and tolerances from the statistics of each
// sample, and a report folder: "report.md" (a pass/fail table with the
// measured deviations and tolerances, and the figures), "validation.json" (the
// same numbers), the figures as "<figure>.png" and their data as
// "<figure>.csv".
#pragma once

#include "zqxrays/app/validation/ValidationSection.hh"

#include <ostream>
#include <string>

// The sections, each run on its own (materials, processes and seed of its own).
ZqValidationSection ZqValidateCerenkov(const ZqValidationOptions& options);
ZqValidationSection ZqValidateScintillation(const ZqValidationOptions& options);
ZqValidationSection ZqValidateSynchrotron(const ZqValidationOptions& options);
ZqValidationSection ZqValidateTransitionRadiation(const ZqValidationOptions& options);
ZqValidationSection ZqValidateRegularStack(const ZqValidationOptions& options);
ZqValidationSection ZqValidateStoppingPowers(const ZqValidationOptions& options);

// Exit statuses of `zqxrays validate` besides 0 (every check passed), 1 (the
// report could not be written) and 2 (a bad command line).
constexpr int kZqValidationFailed = 4; // the report is written; a check failed

// Runs the chosen sections, prints one line per check on `out`, writes the
// report folder and returns the exit status. Figures need the plot script
// (ZqPlotScript); without it the report is written without them and says why.
int ZqRunValidation(const ZqValidationOptions& options, const std::string& output,
                    std::ostream& out, std::ostream& err);
