#include "batch/batch_threads.h"

#include <algorithm>

#include "platform/usable_cpus.h"

namespace BatchThreads {

namespace {

// More loads in flight only hold more memory: the run writes one image at
// a time.
constexpr int maxReadAhead = 4;

}  // namespace

Plan planFor(int cpus, int stillImages) {
    Plan plan;
    if (cpus <= 1) return plan;
    if (stillImages <= 1) {
        plan.splitDecode = true;
        return plan;
    }
    plan.splitDecode = cpus >= 4;
    const int threadsPerLoad = plan.splitDecode ? 2 : 1;
    plan.readAhead = std::clamp((cpus - threadsPerLoad) / threadsPerLoad, 1, maxReadAhead);
    return plan;
}

Plan plan(int stillImages) { return planFor(UsableCpus::count(), stillImages); }

int workerThreads(const Plan& plan) {
    const int threadsPerLoad = plan.splitDecode ? 2 : 1;
    return plan.readAhead * threadsPerLoad + (threadsPerLoad - 1);
}

}  // namespace BatchThreads
