// How many CPUs this process may use: the default number of threads of a run's
// events and of the table builds. A process started under `taskset`, in a
// container or by a batch system may use fewer CPUs than the machine has.
#pragma once

#include <optional>
#include <string>

// The CPUs of the process's affinity mask (sched_getaffinity), capped by the
// CPU quota of its control group where one is set (ZqCgroupCpuQuota, rounded
// up); at least 1.
int ZqUsableCpus();

// The CPU quota of the process's control group, in CPUs (quota / period): the
// smallest along the path from its own group up to the hierarchy's root, of
// cgroup v2 (`cpu.max`) or, failing that, of the v1 `cpu` controller
// (`cpu.cfs_quota_us` / `cpu.cfs_period_us`). None when no quota is set or
// none can be read. `root` is prefixed to every path read (/proc/self/cgroup,
// /proc/self/mountinfo and the files of the groups), so that a test can lay
// out a hierarchy of its own; empty for the real one.
std::optional<double> ZqCgroupCpuQuota(const std::string& root = "");
