#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path.h"
#include "platform/result.h"

namespace tolvane::platform {

// The few files of the program's own that outlive a run (the undo journals),
// in a folder only the user can enter: $XDG_STATE_HOME/tolvane (by default
// ~/.local/state/tolvane), %LOCALAPPDATA%\Tolvane on Windows. Names are plain
// ASCII names of the program's making, never paths.
class StateFiles {
public:
    // A file being written: appended to, and made durable on request.
    class Writer {
    public:
        virtual ~Writer() = default;
        virtual Status append(std::string_view bytes) = 0;
        // Returns once everything appended so far is on the medium.
        virtual Status sync() = 0;
    };

    virtual ~StateFiles() = default;

    // The folder, for messages.
    virtual Path folder() const = 0;

    // A new, empty file `name`; fails if one exists. Makes the folder first if needed.
    virtual Result<std::unique_ptr<Writer>> create(const std::string& name) = 0;
    // The names of the files in the folder, in no particular order; none
    // when the folder does not exist yet.
    virtual Result<std::vector<std::string>> list() = 0;
    // The file's contents, at most `limit` bytes (a longer file fails).
    virtual Result<std::string> read(const std::string& name, std::size_t limit) = 0;
    virtual Status remove(const std::string& name) = 0;
};

// A name of the program's own making (letters, digits, "-", "_", "."), never
// a way into another folder: the only names the state files take.
bool isPlainStateName(const std::string& name);

// The state files of the user running the program.
std::unique_ptr<StateFiles> makeNativeStateFiles();
// The state files in `folder` (its last name is made when needed): for tests.
std::unique_ptr<StateFiles> makeStateFilesIn(const Path& folder);

}  // namespace tolvane::platform
