// The report of `zqxrays validate`: the sections run, the checks printed and
// the report folder written (ValidationSuite.hh).
#include "zqxrays/app/output/ProgramVersion.hh"
#include "zqxrays/app/output/ResultFolder.hh"
#include "zqxrays/app/reports/PlotScript.hh"
#include "zqxrays/app/validation/ValidationSuite.hh"
#include "zqxrays/binding/support/Ios.hh"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <streambuf>

namespace fs = std::filesystem;

namespace {

// These two statuses are kept apart from kZqValidationFailed, so a caller can tell a report that
// could not be written from checks that did not pass.
constexpr int kExitOutputFailed = 1;
constexpr int kExitBadCommandLine = 2;

using Runner = ZqValidationSection (*)(const ZqValidationOptions&);

// The single list of sections: its order is the order of running and of the report, and its keys
// are what the `only` option is matched against. A new section needs just one entry here, as
// ZqValidationSectionKeys reads the same list.
const std::vector<std::pair<std::string, Runner>>& Sections() {
  static const std::vector<std::pair<std::string, Runner>> sections = {
      {"cerenkov", ZqValidateCerenkov},       {"scintillation", ZqValidateScintillation},
      {"synchrotron", ZqValidateSynchrotron}, {"transition", ZqValidateTransitionRadiation},
      {"stack", ZqValidateRegularStack},      {"stopping", ZqValidateStoppingPowers}};
  return sections;
}

// The library's console messages (radiator construction, table builds) are
// not part of the report: Zqcout is silenced while a section runs.
class QuietConsole {
public:
  // The sink is declared before fPrevious and is therefore constructed before its address is
  // handed to the stream. The call to rdbuf returns the old buffer, which is kept for the
  // destructor.
  QuietConsole() : fPrevious(Zqcout.rdbuf(&fSink)) {}
  // The body runs before the members are destroyed, so the stream lets go of the sink while it
  // still exists. This also happens when a section throws.
  ~QuietConsole() { Zqcout.rdbuf(fPrevious); }
  // A copy would restore the buffer a second time, so copying is ruled out.
  QuietConsole(const QuietConsole&) = delete;
  QuietConsole& operator=(const QuietConsole&) = delete;

private:
  struct Sink : std::streambuf {
    // The sink has no buffer of its own, so characters arrive here and are dropped. Returning the
    // character reports success; returning end-of-file would put the stream into a failed state.
    int overflow(int c) override { return c; }
  } fSink;
  std::streambuf* fPrevious;
};

// Six significant digits, so 1234567 is shown as 1.23457e+06. This is for reading only; the JSON
// file gets the unrounded values.
std::string Number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

// A relative deviation is a fraction and is shown as a signed percentage, 0.0123 as "+1.23 %". An
// absolute one is printed as it stands, without a unit.
std::string Deviation(const ZqValidationCheck& check, double value) {
  if (check.absolute) {
    return Number(value);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%+.3g %%", 100.0 * value);
  return text;
}

// Uses the same choice between absolute and percent as Deviation, so that the two can be compared
// directly in a line of the report.
std::string Tolerance(const ZqValidationCheck& check) {
  if (check.absolute) {
    return Number(check.tolerance);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.3g %%", 100.0 * check.tolerance);
  return text;
}

std::string WithUnit(double value, const std::string& unit) {
  return Number(value) + (unit.empty() ? "" : " " + unit);
}

// An axis label as a column name: "photon energy (eV)" -> "photon_energy_eV".
std::string ColumnName(const std::string& label) {
  std::string name;
  for (const char c : label) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // have for bytes outside ASCII.
    const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (plain) {
      name += c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') {
    name.pop_back();
  }
  return name;
}

// A figure's data, one row per point: series, style, x, y, the last two named
// after the axes with their units. A histogram ("steps") lists its edges, the
// last one with the last bin's value again.
std::string FigureCsv(const ZqValidationFigure& figure) {
  std::ostringstream csv;
  csv.precision(10);
  csv << "series,style," << ColumnName(figure.xLabel) << ',' << ColumnName(figure.yLabel) << '\n';
  for (const ZqValidationSeries& series : figure.series) {
    for (std::size_t i = 0; i < series.x.size(); ++i) {
      // A histogram of 40 bins has 41 edges and 40 values, so its last row repeats the last value.
      // A series with points therefore needs at least one value.
      const double y = i < series.y.size() ? series.y[i] : series.y.back();
      // The label is quoted because labels may contain commas, as "textbook, XTR ranges" does. The
      // quoting does not escape quotation marks, so labels must not contain any.
      csv << '"' << series.label << "\"," << series.style << ',' << series.x[i] << ',' << y << '\n';
    }
  }
  return csv.str();
}

nlohmann::json CheckJson(const ZqValidationCheck& check) {
  // A braced list of pairs that each start with a string becomes a JSON object. The relative
  // deviation is stored as a fraction here, not as the percentage shown in the printed report.
  return {{"name", check.name},
          {"unit", check.unit},
          {"measured", check.measured},
          {"reference", check.reference},
          {"deviation", check.Deviation()},
          {"deviation_kind", check.absolute ? "absolute" : "relative"},
          {"tolerance", check.tolerance},
          {"tolerance_basis", check.basis},
          {"passed", check.Passed()}};
}

std::string Table(const std::vector<ZqValidationCheck>& checks) {
  std::string table = "| Check | Measured | Reference | Deviation | Tolerance | Result |\n"
                      "| --- | --- | --- | --- | --- | --- |\n";
  for (const ZqValidationCheck& check : checks) {
    // Names, units and bases go into the cells unchanged, so a vertical bar in one of them would
    // split the row into extra columns.
    table += "| " + check.name + " | " + WithUnit(check.measured, check.unit) + " | " +
             WithUnit(check.reference, check.unit) + " | " + Deviation(check, check.Deviation()) +
             " | " + Tolerance(check) + " (" + check.basis + ") | " +
             (check.Passed() ? "pass" : "**FAIL**") + " |\n";
  }
  return table;
}

std::string Markdown(const std::vector<ZqValidationSection>& sections,
                     const ZqValidationOptions& options, int checks, int failed,
                     const std::string& figureNote) {
  std::string md = "# zqxrays validation report\n\n";
  md += "Program zqxrays " + ZqProgramVersion() + ", ";
  md += options.quick ? "quick samples (--quick)" : "full samples";
  md += options.fault.empty() ? "" : ", with the planted fault \"" + options.fault + "\"";
  md += ". Every section runs with a fixed seed, so the report is reproduced exactly.\n\n";
  md += failed == 0 ? "**All " + std::to_string(checks) + " checks passed.**\n\n"
                    : "**" + std::to_string(failed) + " of " + std::to_string(checks) +
                          " checks failed.**\n\n";
  md += "Deviations are measured / reference - 1 unless the reference is 0 (a distance between "
        "distributions, given as such); a check passes when the size of its deviation is at "
        "most the tolerance.\n\n";
  if (!figureNote.empty()) {
    md += "Figures: " + figureNote + "\n\n";
  }
  for (const ZqValidationSection& section : sections) {
    md += "## " + section.title + "\n\n" + section.description + "\n\n" + Table(section.checks);
    for (const ZqValidationFigure& figure : section.figures) {
      // The images are linked only when drawing succeeded. The link relies on the plot script
      // naming each image after the figure's id, the same name that is written to validation.json.
      md += figureNote.empty() ? "\n![" + figure.title + "](" + figure.id + ".png)\n" : "";
    }
    md += "\n";
  }
  return md;
}

// Draws the figures of the folder's validation.json into it. Empty when done,
// else why not.
std::string DrawFigures(const std::map<std::string, std::string>& files,
                        std::map<std::string, std::string>& figures) {
  // The figures are drawn in a scratch folder and read back into memory, so the report folder is
  // written in one go by the caller. All failures come back as text rather than as exceptions from
  // this function's own checks.
  const ZqPlotScript script;
  if (!script.Found()) {
    return "not drawn: the plot script was not found (looked for " + script.GetSearched() + ")";
  }
  std::error_code code;
  std::string pattern = (fs::temp_directory_path(code) / "zqxrays-validate-XXXXXX").string();
  // The code is tested first, so mkdtemp is not called without a temporary folder. It replaces the
  // X characters in place, which is why the pattern is a changeable string and holds the real
  // folder name afterwards.
  if (code || ::mkdtemp(pattern.data()) == nullptr) {
    return "not drawn: no scratch folder could be made";
  }
  const fs::path scratch = pattern;
  for (const auto& [name, content] : files) {
    // The temporary stream is destroyed at the end of the statement, so each file is flushed and
    // closed before the script starts.
    std::ofstream(scratch / name, std::ios::binary) << content;
  }
  // The scratch folder is both input and output. A status of 0 means success, a negative one that
  // Python was not started, and a positive one is the script's exit status.
  const int status = script.Run(scratch.string(), scratch.string(), true);
  std::string why;
  if (status != 0) {
    why = status < 0 ? "not drawn: Python 3 could not be started"
                     : "not drawn: the plot script failed (exit status " + std::to_string(status) +
                           "; it needs Python 3 with matplotlib)";
  }
  // The loop is skipped once a reason has been set, so images left by a failed script are not
  // collected. The error code ends the loop quietly instead of throwing.
  for (fs::directory_iterator it(scratch, code), end; why.empty() && !code && it != end;
       it.increment(code)) {
    // Only the images are new; the CSV and JSON files in this folder are copies of what the caller
    // already holds.
    if (it->path().extension() == ".png") {
      std::ifstream in(it->path(), std::ios::binary);
      figures[it->path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  // Removed after success and failure alike. The images have been read by now, and an error in the
  // removal does not change the outcome.
  fs::remove_all(scratch, code);
  return why;
}

} // namespace

int ZqValidationOptions::Samples(int quickSize, int fullSize) const {
  // The scaled size is rounded to the nearest whole number and kept at 1 or more, so callers may
  // divide by it. With a quick size of 1,000,000 a scale of 0.01 gives 10,000.
  return std::max(1, static_cast<int>(std::lround((quick ? quickSize : fullSize) * scale)));
}

bool ZqValidationCheck::Passed() const {
  // A deviation that is NaN or infinite fails whatever the tolerance, and one exactly equal to the
  // tolerance passes.
  const double deviation = Deviation();
  return std::isfinite(deviation) && std::abs(deviation) <= tolerance;
}

const std::vector<std::string>& ZqValidationSectionKeys() {
  // Built once, on the first call, from the list in Sections(), so the keys keep its order and
  // cannot drift from it.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> names;
    for (const auto& section : Sections()) {
      names.push_back(section.first);
    }
    return names;
  }();
  return keys;
}

const std::vector<std::string>& ZqValidationFaults() {
  static const std::vector<std::string> faults = {"cerenkov-index", "scintillation-yield"};
  return faults;
}

int ZqRunValidation(const ZqValidationOptions& options, const std::string& output,
                    std::ostream& out, std::ostream& err) {
  ZqResultFolder folder(output);
  std::string why;
  // The target is checked before any section runs, so an unusable folder ends the command at once
  // and not after the long sampling.
  if (!folder.CheckTarget(why)) {
    err << "zqxrays: --output: " << why << '\n';
    return kExitBadCommandLine;
  }
  std::vector<ZqValidationSection> sections;
  int checks = 0;
  int failed = 0;
  for (const auto& [key, run] : Sections()) {
    // An empty selection runs every section. The selection only filters: sections keep the order
    // of the list, not the order in which they were asked for.
    if (!options.only.empty() &&
        std::find(options.only.begin(), options.only.end(), key) == options.only.end()) {
      continue;
    }
    {
      // The inner block ends the silence before the results are printed below, which matters when
      // out shares its buffer with Zqcout.
      const QuietConsole quiet;
      sections.push_back(run(options));
    }
    for (const ZqValidationCheck& check : sections.back().checks) {
      ++checks;
      failed += check.Passed() ? 0 : 1;
      out << (check.Passed() ? "pass " : "FAIL ") << sections.back().title << ": " << check.name
          << ": " << WithUnit(check.measured, check.unit) << " against "
          << WithUnit(check.reference, check.unit) << ", deviation "
          << Deviation(check, check.Deviation()) << ", tolerance " << Tolerance(check) << '\n';
    }
  }
  std::map<std::string, std::string> files;
  // The document is put together after the loop because it carries the final counts of checks and
  // failures.
  nlohmann::json document = {
      {"program", "zqxrays"},   {"program_version", ZqProgramVersion()}, {"command", "validate"},
      {"quick", options.quick}, {"planted_fault", options.fault},        {"checks", checks},
      {"failed", failed},       {"sections", nlohmann::json::array()}};
  for (const ZqValidationSection& section : sections) {
    nlohmann::json entry = {{"title", section.title},
                            {"checks", nlohmann::json::array()},
                            {"figures", nlohmann::json::array()}};
    for (const ZqValidationCheck& check : section.checks) {
      entry["checks"].push_back(CheckJson(check));
    }
    for (const ZqValidationFigure& figure : section.figures) {
      entry["figures"].push_back({{"id", figure.id},
                                  {"title", figure.title},
                                  {"file", figure.id + ".png"},
                                  {"data", figure.id + ".csv"},
                                  {"x_label", figure.xLabel},
                                  {"y_label", figure.yLabel},
                                  {"log_x", figure.logX},
                                  {"log_y", figure.logY}});
      // Files are keyed by name, so figure ids have to be unique across all sections; a repeated
      // id would replace the earlier figure's data.
      files[figure.id + ".csv"] = FigureCsv(figure);
    }
    document["sections"].push_back(entry);
  }
  files["validation.json"] = document.dump(1) + "\n";
  std::map<std::string, std::string> figures;
  // The script works from validation.json and the CSV files, so they must all be in the map before
  // this call.
  const std::string figureNote = DrawFigures(files, figures);
  // Figures that could not be drawn give a warning only; the report is still written and the exit
  // status does not change.
  if (!figureNote.empty()) {
    err << "zqxrays: warning: figures " << figureNote << '\n';
  }
  files.insert(figures.begin(), figures.end());
  // The text report comes last, since it needs the note to decide between image links and the
  // reason for their absence.
  files["report.md"] = Markdown(sections, options, checks, failed, figureNote);
  if (!folder.Write(files, why)) {
    err << "zqxrays: " << why << '\n';
    return kExitOutputFailed;
  }
  out << checks - failed << " of " << checks << " checks passed; report written to " << output
      << "/report.md\n";
  // Failed checks are reported by the exit status only after the whole report has been written, so
  // the details are there to look up.
  return failed == 0 ? 0 : kZqValidationFailed;
}
