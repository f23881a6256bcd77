// Linked into the Linux test executables that reach the file system: with
// TOLVANE_TEST_OLD_KERNEL set, the whole run takes the way that a kernel
// without fchmodat2 and getxattrat (Debian 12's own) leaves: /proc/self/fd.
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/posix/entry_calls.h"

namespace {

class OldKernel : public testing::Environment {
public:
    void SetUp() override {
        if (std::getenv("TOLVANE_TEST_OLD_KERNEL") != nullptr)
            tolvane::platform::posix::EntryCalls::assumeOldKernel();
    }
};

[[maybe_unused]] testing::Environment* const kOldKernel = testing::AddGlobalTestEnvironment(new OldKernel);

}  // namespace
