#pragma once

#include <sys/resource.h>

namespace tolvane::bench {

// The process's peak resident memory so far, in MB.
inline long peakRssMb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace tolvane::bench
