// Linked into the Linux test executables that reach the file system, so that
// one executable can run every way the backend takes: with
// TOLVANE_TEST_OLD_KERNEL set, the way a kernel without fchmodat2 and
// getxattrat (Debian 12's own) leaves, through /proc/self/fd; with
// TOLVANE_TEST_PATH_HANDLES set, every entry opened with O_PATH, as those are
// that cannot be opened for reading.
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/posix/entry_calls.h"
#include "platform/posix/posix_file_system.h"

namespace {

class OldKernel : public testing::Environment {
public:
    void SetUp() override {
        if (std::getenv("TOLVANE_TEST_OLD_KERNEL") != nullptr)
            tolvane::platform::posix::EntryCalls::assumeOldKernel();
        if (std::getenv("TOLVANE_TEST_PATH_HANDLES") != nullptr)
            tolvane::platform::posix::PosixFileSystem::usePathHandlesOnly();
    }
};

[[maybe_unused]] testing::Environment* const kOldKernel = testing::AddGlobalTestEnvironment(new OldKernel);

}  // namespace
