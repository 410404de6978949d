// The plot script shipped with the program, zqxrays-plot.py: it draws the PNG
// figures of a result folder of `zqxrays run`, `zqxrays xtr` or `zqxrays
// validate` with matplotlib. It is found relative to the program: in
// share/zqxrays/ beside the program (the build tree) or in ../share/zqxrays/
// (an installed prefix), and run with the system's Python 3 (/usr/bin/python3,
// where Debian's python3-matplotlib lives, else python3 on the PATH).
#pragma once

#include <string>

class ZqPlotScript {
public:
  // Looks for the script; Found() tells whether it was.
  ZqPlotScript();

  bool Found() const { return !fScript.empty(); }
  const std::string& GetPath() const { return fScript; }
  // Where it was looked for, for messages.
  const std::string& GetSearched() const { return fSearched; }

  // Runs the script on a result folder, writing the figures into `output`
  // and, unless `quiet`, listing them on the standard output.
  // Returns the script's exit status (0 done, 1 a failure, 2 a folder it does
  // not know), or -1 when it could not be started; its messages go to the
  // standard error.
  int Run(const std::string& folder, const std::string& output, bool quiet = false) const;

private:
  std::string fScript;
  std::string fSearched;
};
