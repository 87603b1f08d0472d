// How many threads a batch run starts besides its own, from the CPUs it
// may use (UsableCpus: the affinity mask and the cgroup quota, not the
// hardware count): still images decoded ahead of their turn, and whether
// one image's decoding runs on a thread of its own beside its reduction and
// palette step. The run's own thread processes and writes; row-parallel
// stages size themselves the same way (ParallelRows).
#pragma once

namespace BatchThreads {

struct Plan {
    int readAhead = 0;         // loads in flight ahead of the image being processed
    bool splitDecode = false;  // each load decodes on a second thread
};

// The plan for `cpus` usable CPUs and a run of `stillImages` still images:
// one image splits its decoding when there are two CPUs or more; several
// read ahead first and split only from four CPUs up. Never more worker
// threads at once than CPUs beside the run's own thread.
Plan planFor(int cpus, int stillImages);
// planFor with the CPUs this thread may use now.
Plan plan(int stillImages);

// The most threads the plan runs at once besides the run's own: every
// load ahead with its decoder thread, and the decoder thread of the image
// the run loads itself.
int workerThreads(const Plan& plan);

}  // namespace BatchThreads
