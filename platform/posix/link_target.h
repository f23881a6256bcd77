#pragma once

#include <chrono>
#include <sys/stat.h>

namespace tolvane::platform::posix {

// What a link leads to, as far as the program needs it: a folder, anything
// else (a broken link included), or a target that did not answer in time.
enum class LinkTarget { kFolder, kOther, kNoAnswer };

// Looks up the target of link `name` in the folder `folderFd` into `out`;
// 0 or an errno value. The default follows the link without mounting its
// last part; tests pass one that hangs.
using LinkTargetLookup = int (*)(int folderFd, const char* name, struct stat* out);
int lookUpLinkTarget(int folderFd, const char* name, struct stat* out);

// Asks what the link `name` in `folderFd` leads to on a worker thread and
// waits at most `limit`. A target behind an automount point or on a share
// that no longer answers can block a look-up for good: such a worker is left
// behind, and once a few are stuck every later question is answered
// kNoAnswer at once, until one of them comes back. Safe from any thread;
// the workers live as long as the process.
LinkTarget linkTarget(LinkTargetLookup lookup, int folderFd, const char* name,
                      std::chrono::milliseconds limit);

}  // namespace tolvane::platform::posix
