/*
 * Lifts the process's soft descriptor limit to its hard one, a step that needs no privilege.
 */
#include "platform/ProcessLimits.h"

#include <sys/resource.h>

namespace plat {

int64_t RaiseOpenFileLimit() {
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return -1;
    if (rl.rlim_cur < rl.rlim_max) {
        rlimit raised = rl;
        raised.rlim_cur = rl.rlim_max;
        // If refused, the old limit is returned.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) rl = raised;
    }
    return rl.rlim_cur == RLIM_INFINITY ? INT64_MAX : static_cast<int64_t>(rl.rlim_cur);
}

}  // namespace plat
