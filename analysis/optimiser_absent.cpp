// The optimiser of a build without NLopt (a cross build, until the library is built for its
// target): it says so, and the option is left out of the help.
#include "analysis/optimiser.h"

namespace antena {

bool optimiserBuilt() {
    return false;
}

Result<OptimisationResult> optimiseYagi(const YagiGeometry&, const OptimisationGoals&,
                                        YagiEvaluator&, const OptimiserSettings&, JobScheduler&) {
    return Failure{"this build of antena has no optimiser (it was built without NLopt)"};
}

} // namespace antena
