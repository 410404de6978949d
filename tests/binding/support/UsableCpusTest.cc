// The CPUs a process may use: the control group's CPU quota read from
// hierarchies laid out in a scratch folder as the kernel shows them (v2, v1,
// nested groups, a container's view), and the affinity mask of the process.
#include "zqxrays/binding/support/UsableCpus.hh"

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Layout {
  const char* what;
  std::map<std::string, std::string> files; // path below the root -> content
  std::optional<double> quota;              // CPUs
};

// /proc/self/mountinfo lines of a v2 hierarchy and of a v1 cpu controller
// beside others, as a hybrid machine shows them.
const std::string kV2Mount =
    "30 22 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
    "rw,nsdelegate\n";
const std::string kV1Mounts =
    "32 31 0:29 / /sys/fs/cgroup/memory rw,relatime shared:5 - cgroup cgroup rw,memory\n"
    "33 31 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:6 - cgroup cgroup "
    "rw,cpu,cpuacct\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

std::vector<Layout> Layouts() {
  return {
      {"v2 without a quota",
       {{"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/user.slice/job\n"},
        {"sys/fs/cgroup/user.slice/job/cpu.max", "max 100000\n"}},
       std::nullopt},
      {"v2 quota of the own group",
       {{"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/user.slice/job\n"},
        {"sys/fs/cgroup/user.slice/job/cpu.max", "250000 100000\n"}},
       2.5},
      {"v2 smaller quota of a parent group",
       {{"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/user.slice/job\n"},
        {"sys/fs/cgroup/user.slice/cpu.max", "150000 100000\n"},
        {"sys/fs/cgroup/user.slice/job/cpu.max", "400000 100000\n"}},
       1.5},
      {"v2 in a container: its group is the mount's root",
       {{"proc/self/mountinfo",
         "500 400 0:26 /docker/abc /sys/fs/cgroup ro,nosuid - cgroup2 cgroup rw\n"},
        {"proc/self/cgroup", "0::/\n"},
        {"sys/fs/cgroup/cpu.max", "200000 100000\n"}},
       2.0},
      {"v1 without a quota (-1)",
       {{"proc/self/mountinfo", kV1Mounts},
        {"proc/self/cgroup", "4:memory:/batch/7\n2:cpu,cpuacct:/batch/7\n0::/\n"},
        {"sys/fs/cgroup/cpu,cpuacct/batch/7/cpu.cfs_quota_us", "-1\n"},
        {"sys/fs/cgroup/cpu,cpuacct/batch/7/cpu.cfs_period_us", "100000\n"}},
       std::nullopt},
      {"v1 quota on a hybrid machine (v2 mounted without the cpu controller)",
       {{"proc/self/mountinfo", kV1Mounts},
        {"proc/self/cgroup", "4:memory:/batch/7\n2:cpu,cpuacct:/batch/7\n0::/\n"},
        {"sys/fs/cgroup/cpu,cpuacct/batch/7/cpu.cfs_quota_us", "300000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/batch/7/cpu.cfs_period_us", "100000\n"}},
       3.0},
      {"v1 quota below one CPU",
       {{"proc/self/mountinfo", kV1Mounts},
        {"proc/self/cgroup", "2:cpu,cpuacct:/\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "50000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
       0.5},
      {"no control groups at all", {{"proc/self/mountinfo", ""}}, std::nullopt},
      {"a damaged cpu.max",
       {{"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/job\n"},
        {"sys/fs/cgroup/job/cpu.max", "lots\n"}},
       std::nullopt},
  };
}

} // namespace

TEST(UsableCpusTest, CgroupQuotaIsTheSmallestAlongTheGroupsPath) {
  const fs::path scratch =
      fs::temp_directory_path() / ("zqxrays-cgroups-" + std::to_string(getpid()));
  for (const Layout& layout : Layouts()) {
    SCOPED_TRACE(layout.what);
    fs::remove_all(scratch);
    for (const auto& [path, content] : layout.files) {
      fs::create_directories((scratch / path).parent_path());
      std::ofstream(scratch / path) << content;
    }
    const std::optional<double> quota = ZqCgroupCpuQuota(scratch.string());
    ASSERT_EQ(quota.has_value(), layout.quota.has_value());
    if (quota) {
      EXPECT_DOUBLE_EQ(*quota, *layout.quota);
    }
  }
  fs::remove_all(scratch);
}

TEST(UsableCpusTest, CountsTheCpusOfTheAffinityMaskNotTheMachines) {
  cpu_set_t own;
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  const int cpus = ZqUsableCpus();
  EXPECT_GE(cpus, 1);
  EXPECT_LE(cpus, CPU_COUNT(&own));
  // Narrowed to one CPU of its mask, the process may use one.
  int first = 0;
  while (!CPU_ISSET(first, &own)) {
    ++first;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int narrowed = ZqUsableCpus();
  ASSERT_EQ(sched_setaffinity(0, sizeof own, &own), 0);
  EXPECT_EQ(narrowed, 1);
}
