/*
 * Keeps named state files in one per-user folder. PosixStateFiles opens that folder again for each
 * call through openFolder, which accepts it only if the effective user owns it, it is not a link,
 * and it has no group or other permission bits. Every name must pass isPlainStateName. Files are
 * then reached through openat or unlinkat, relative to the folder's descriptor. create hands back
 * a PosixWriter that owns the new descriptor; appended bytes reach the disk only after sync.
 * makeNativeStateFiles picks the folder from XDG_STATE_HOME, or else from HOME.
 */
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_errors.h"
#include "platform/posix/unique_fd.h"
#include "platform/state_files.h"

namespace tolvane::platform {

namespace {

using posix::failureFromErrno;
using posix::UniqueFd;

class PosixWriter : public StateFiles::Writer {
public:
    explicit PosixWriter(UniqueFd fd) : m_fd(std::move(fd)) {}

    Status append(std::string_view bytes) override {
        while (!bytes.empty()) {
            // write may take fewer bytes than asked: with 10 bytes and a return of 4, the written
            // prefix is dropped and the loop sends the remaining 6.
            const ssize_t wrote = ::write(m_fd.get(), bytes.data(), bytes.size());
            if (wrote < 0) {
                // A write interrupted by a signal is retried rather than reported.
                if (errno == EINTR)
                    continue;
                return failureFromErrno(errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(wrote));
        }
        return {};
    }

    Status sync() override {
        // fdatasync flushes the file's data and the metadata needed to read it back.
        if (::fdatasync(m_fd.get()) != 0)
            return failureFromErrno(errno);
        return {};
    }

private:
    UniqueFd m_fd;
};

class PosixStateFiles : public StateFiles {
public:
    explicit PosixStateFiles(Path folder) : m_folder(std::move(folder)) {}

    Path folder() const override { return m_folder; }

    Result<std::unique_ptr<Writer>> create(const std::string& name) override {
        // Bad names are refused with EINVAL before the folder is touched.
        if (!isPlainStateName(name))
            return failureFromErrno(EINVAL);
        auto dir = openFolder(true);
        if (!dir)
            return dir.failure();
        // O_EXCL fails with EEXIST on an existing name, so create never truncates an older file;
        // O_NOFOLLOW refuses a link at the name.
        UniqueFd fd(::openat(dir.value().get(), name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid())
            return failureFromErrno(errno);
        // The entry is new: make it durable in its folder, or a crash could lose the whole journal.
        ::fsync(dir.value().get());
        return std::unique_ptr<Writer>(std::make_unique<PosixWriter>(std::move(fd)));
    }

    Result<std::vector<std::string>> list() override {
        auto dir = openFolder(false);
        if (!dir) {
            // A folder that does not exist yet lists as empty, so listing works before anything
            // was created.
            if (dir.failure().code == ENOENT)
                return std::vector<std::string>{};
            return dir.failure();
        }
        // fdopendir takes over its descriptor and closedir closes it, while dir's UniqueFd closes
        // its own; a second descriptor keeps the two from closing the same one.
        const int fd = ::openat(dir.value().get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return failureFromErrno(errno);
        DIR* listing = ::fdopendir(fd);
        if (listing == nullptr) {
            ::close(fd);
            return failureFromErrno(errno);
        }
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            // Only names that create, read and remove would also accept are listed.
            if (isPlainStateName(name))
                names.push_back(name);
        }
        ::closedir(listing);
        return names;
    }

    Result<std::string> read(const std::string& name, std::size_t limit) override {
        if (!isPlainStateName(name))
            return failureFromErrno(EINVAL);
        auto dir = openFolder(false);
        if (!dir)
            return dir.failure();
        UniqueFd fd(
            ::openat(dir.value().get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
            return failureFromErrno(errno);
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            return failureFromErrno(EPERM);
        // A file larger than the limit fails with EFBIG before any read: with limit 100 and
        // st_size 150 nothing is read.
        if (static_cast<std::size_t>(st.st_size) > limit)
            return failureFromErrno(EFBIG);
        std::string bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return failureFromErrno(errno);
            }
            if (got == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(got));
            // Checked again while reading, because the file can grow after fstat.
            if (bytes.size() > limit)
                return failureFromErrno(EFBIG);
        }
        return bytes;
    }

    Status remove(const std::string& name) override {
        if (!isPlainStateName(name))
            return failureFromErrno(EINVAL);
        auto dir = openFolder(false);
        if (!dir)
            return dir.failure();
        // Without AT_REMOVEDIR, unlinkat does not remove a directory.
        if (::unlinkat(dir.value().get(), name.c_str(), 0) != 0)
            return failureFromErrno(errno);
        return {};
    }

private:
    // The folder, made private to the user when `make` is set. The folder
    // above it is the user's own choice; the folder itself must be the
    // user's, no link, and closed to everyone else.
    Result<UniqueFd> openFolder(bool make) {
        // The leaf is opened relative to the parent's descriptor, so O_NOFOLLOW applies to the
        // folder itself.
        const Path parent = m_folder.parent_path();
        const std::string leaf = m_folder.filename().native();
        if (make) {
            // The folders above, as the XDG rules ask, private when made here.
            std::error_code ignored;
            if (!std::filesystem::exists(parent, ignored)) {
                Path step;
                // Iterating /home/u gives the parts "/", "home" and "u", so mkdir runs on "/",
                // "/home" and "/home/u". Failures are ignored, and the open below reports a parent
                // that is still missing.
                for (const Path& part : parent) {
                    step /= part;
                    ::mkdir(step.c_str(), 0700);
                }
            }
        }
        UniqueFd above(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!above.valid())
            return failureFromErrno(errno);
        // EEXIST is accepted so an existing folder is reused; it is then checked like any other.
        if (make && ::mkdirat(above.get(), leaf.c_str(), 0700) != 0 && errno != EEXIST)
            return failureFromErrno(errno);
        UniqueFd dir(::openat(above.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!dir.valid() || ::fstat(dir.get(), &st) != 0)
            return failureFromErrno(errno);
        // Any group or other bit fails: mode 0750 is refused and 0700 passes. An existing folder
        // is not changed to make it pass.
        if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
            return Failure{EPERM, posix::kReasonFolderNotPrivate};
        return dir;
    }

    Path m_folder;
};

}  // namespace

std::unique_ptr<StateFiles> makeStateFilesIn(const Path& folder) {
    return std::make_unique<PosixStateFiles>(folder);
}

std::unique_ptr<StateFiles> makeNativeStateFiles() {
    // An XDG_STATE_HOME that is not absolute is to be ignored, says the XDG rule.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return makeStateFilesIn(Path(state) / "tolvane");
    const char* home = std::getenv("HOME");
    // With HOME unset or relative, the folder becomes /.local/state/tolvane.
    const Path base = home != nullptr && home[0] == '/' ? Path(home) : Path("/");
    return makeStateFilesIn(base / ".local" / "state" / "tolvane");
}

}  // namespace tolvane::platform
