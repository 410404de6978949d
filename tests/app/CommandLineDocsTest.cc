// The synopses of the README and of the user guide list every option of every
// command, as the program's --help shows them, and no other.
#include "support/ZqxraysRun.hh"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

using Options = std::set<std::string>;

// The options of `zqxrays <command> --help`: the first word of each line that
// starts with one (after "-h," for the help flag, which is left out).
Options HelpOptions(const std::string& command) {
  const std::string line = std::string(ZQXRAYS_BINARY) + " " + command + " --help";
  FILE* pipe = ::popen(line.c_str(), "r");
  std::string text;
  char buffer[4096];
  for (std::size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    text.append(buffer, n);
  }
  if (pipe != nullptr) {
    ::pclose(pipe);
  }
  Options options;
  const std::regex option(R"(^\s+(-\w,)?(--[a-z][a-z-]*))");
  std::istringstream in(text);
  for (std::string row; std::getline(in, row);) {
    std::smatch match;
    if (std::regex_search(row, match, option) && match[2] != "--help") {
      options.insert(match[2]);
    }
  }
  return options;
}

// Per command, the options of a document's synopsis: the lines of its first
// ```sh block after `heading` that start with `lead` + command, and the
// indented lines that continue them.
std::map<std::string, Options>
SynopsisOptions(const std::string& document, const std::string& heading, const std::string& lead) {
  const std::string text = ZqReadFile(std::filesystem::path(ZQ_SOURCE_DIR) / document);
  const std::size_t start = text.find("```sh\n", text.find(heading));
  std::istringstream in(text.substr(start + 6, text.find("```", start + 6) - start - 6));
  std::map<std::string, Options> synopsis;
  std::string command;
  const std::regex option(R"(--[a-z][a-z-]*)");
  for (std::string row; std::getline(in, row);) {
    if (row.rfind(lead, 0) == 0) {
      std::istringstream words(row.substr(lead.size()));
      words >> command;
    } else if (row.empty() || row[0] != ' ') {
      command.clear(); // another program (mpirun)
    }
    if (command.empty()) {
      continue;
    }
    Options& options = synopsis[command];
    for (auto it = std::sregex_iterator(row.begin(), row.end(), option);
         it != std::sregex_iterator(); ++it) {
      options.insert(it->str());
    }
  }
  return synopsis;
}

} // namespace

TEST(CommandLineDocsTest, SynopsesListEveryOptionOfEveryCommand) {
  const std::map<std::string, Options> readme =
      SynopsisOptions("README.md", "## The `zqxrays` program", "build/zqxrays ");
  const std::map<std::string, Options> guide =
      SynopsisOptions("docs/user-guide.md", "## Commands", "zqxrays ");
  for (const char* command : {"run", "xtr", "merge", "materials", "plot", "validate"}) {
    SCOPED_TRACE(command);
    const Options help = HelpOptions(command);
    ASSERT_EQ(readme.count(command), 1u) << "README.md";
    EXPECT_EQ(readme.at(command), help) << "README.md";
    ASSERT_EQ(guide.count(command), 1u) << "docs/user-guide.md";
    EXPECT_EQ(guide.at(command), help) << "docs/user-guide.md";
  }
  EXPECT_TRUE(readme.count("--version") == 1 && guide.count("--version") == 1);
}
