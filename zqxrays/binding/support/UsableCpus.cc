#include "zqxrays/binding/support/UsableCpus.hh"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// The words of a line separated by blanks.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    words.push_back(word);
  }
  return words;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, separator);) {
    parts.push_back(part);
  }
  return parts;
}

bool Contains(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// A hierarchy of control groups that can limit the CPU time: where it is
// mounted, the group of the mount's root and the process's own group in it.
struct Hierarchy {
  std::string mountPoint;
  std::string mountRoot;
  std::string group;
};

// The process's group of the v2 hierarchy (`v2`) or of the v1 hierarchy with
// the `cpu` controller, from /proc/self/cgroup ("id:controllers:path").
std::optional<std::string> OwnGroup(const std::string& root, bool v2) {
  std::ifstream in(root + "/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) {
      continue;
    }
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const bool match = v2 ? line.compare(0, first, "0") == 0 && controllers.empty()
                          : Contains(Split(controllers, ','), "cpu");
    if (match) {
      return line.substr(second + 1);
    }
  }
  return std::nullopt;
}

// The mount of the v2 hierarchy or of the v1 `cpu` controller, from
// /proc/self/mountinfo: "id parent dev root mountpoint options ... - type
// source superoptions".
std::optional<Hierarchy> Mount(const std::string& root, bool v2) {
  std::ifstream in(root + "/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = Words(line);
    const auto dash = std::find(words.begin(), words.end(), "-");
    if (words.size() < 5 || dash == words.end() || words.end() - dash < 4) {
      continue;
    }
    const std::string& type = dash[1];
    const bool match =
        v2 ? type == "cgroup2" : type == "cgroup" && Contains(Split(dash[3], ','), "cpu");
    if (match) {
      return Hierarchy{words[4], words[3], ""};
    }
  }
  return std::nullopt;
}

std::optional<Hierarchy> Find(const std::string& root, bool v2) {
  std::optional<Hierarchy> hierarchy = Mount(root, v2);
  const std::optional<std::string> group = OwnGroup(root, v2);
  if (!hierarchy || !group) {
    return std::nullopt;
  }
  // The group's path below the mount's root (a container may see its own
  // group as the root of the mount).
  hierarchy->group = *group;
  const std::string& top = hierarchy->mountRoot;
  if (top != "/" && hierarchy->group.compare(0, top.size(), top) == 0) {
    hierarchy->group.erase(0, top.size());
  }
  return hierarchy;
}

// The quota of one group in CPUs, when it sets one.
std::optional<double> GroupQuota(const std::string& folder, bool v2) {
  double quota = -1.0;
  double period = 0.0;
  if (v2) {
    std::ifstream in(folder + "/cpu.max");
    std::string max;
    if (!(in >> max >> period) || max == "max") {
      return std::nullopt;
    }
    quota = std::strtod(max.c_str(), nullptr);
  } else {
    std::ifstream quotaFile(folder + "/cpu.cfs_quota_us");
    std::ifstream periodFile(folder + "/cpu.cfs_period_us");
    if (!(quotaFile >> quota) || !(periodFile >> period)) {
      return std::nullopt;
    }
  }
  if (!(quota > 0.0) || !(period > 0.0)) {
    return std::nullopt; // -1 in v1: no quota
  }
  return quota / period;
}

// The smallest quota from the group up to the mount's root.
std::optional<double> SmallestQuota(const std::string& root, const Hierarchy& hierarchy, bool v2) {
  std::optional<double> smallest;
  std::string group = hierarchy.group == "/" ? "" : hierarchy.group;
  for (;;) {
    const std::optional<double> quota = GroupQuota(root + hierarchy.mountPoint + group, v2);
    if (quota && (!smallest || *quota < *smallest)) {
      smallest = quota;
    }
    const std::size_t slash = group.find_last_of('/');
    if (group.empty() || slash == std::string::npos) {
      return smallest;
    }
    group.erase(slash);
  }
}

int AffinityCpus() {
  // A set large enough for any machine; a fixed cpu_set_t holds 1024 CPUs only.
  constexpr int kMaxCpus = 1 << 16;
  cpu_set_t* set = CPU_ALLOC(kMaxCpus);
  const std::size_t size = CPU_ALLOC_SIZE(kMaxCpus);
  int count = 0;
  if (set != nullptr && sched_getaffinity(0, size, set) == 0) {
    count = CPU_COUNT_S(size, set);
  }
  CPU_FREE(set);
  return count > 0 ? count : static_cast<int>(std::thread::hardware_concurrency());
}

} // namespace

std::optional<double> ZqCgroupCpuQuota(const std::string& root) {
  for (const bool v2 : {true, false}) {
    if (const std::optional<Hierarchy> hierarchy = Find(root, v2)) {
      if (const std::optional<double> quota = SmallestQuota(root, *hierarchy, v2)) {
        return quota;
      }
    }
  }
  return std::nullopt;
}

int ZqUsableCpus() {
  int cpus = AffinityCpus();
  if (const std::optional<double> quota = ZqCgroupCpuQuota()) {
    cpus = std::min(cpus, static_cast<int>(std::ceil(*quota)));
  }
  return std::max(cpus, 1);
}
