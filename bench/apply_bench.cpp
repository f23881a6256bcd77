// The apply run over many selected files (attributes and time), side by side
// with (a) the least the job needs, one attribute write and one utimensat per
// file, and (b) what a shell user runs instead: find -exec touch, then
// find -exec setfattr; (c) shows the backend's own calls without the run.
// Prints the times and the ratios.
//
//   apply_bench [--files N] [--rounds R] [--dir FOLDER]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

#include "changes/apply_run.h"
#include "platform/row_store.h"
#include "platform/state_files.h"

namespace {

namespace fs = std::filesystem;
using tolvane::changes::ApplyRun;
using tolvane::changes::DateTimeValue;
using tolvane::platform::Path;
using Clock = std::chrono::steady_clock;

constexpr const char* kDosAttrib = "user.DOSATTRIB";
// 07.05.2002 14:05:09 local time, for every contender.
const DateTimeValue kWhen{{14, 5, 9, 7, 5, 2002}};
constexpr const char* kTouchDate = "2002-05-07 14:05:09";

// A status bar, progress bar and window that keep only what the real ones show.
class QuietWindow : public tolvane::platform::StatusBar,
                    public tolvane::platform::ProgressBar,
                    public tolvane::platform::UserInterface {
public:
    void setPanelText(Panel panel, const std::string& text) override { m_texts[panel == kHints] = text; }
    std::string panelText(Panel panel) const override { return m_texts[panel == kHints]; }
    void setPanelToolTip(Panel, const std::string&) override {}
    void setMinimum(std::int64_t) override {}
    void setValue(std::int64_t value) override { m_value = value; }
    void setMaximum(std::int64_t value) override { m_maximum = value; }
    std::int64_t maximum() const override { return m_maximum; }
    void showMessage(const std::string&, Icon) override {}
    bool askYesNo(const std::string& text) override {
        std::fprintf(stderr, "unexpected failure:\n%s\n", text.c_str());
        return false;
    }
    bool askQuestion(const std::string&) override { return false; }
    void setBusy(bool) override {}
    void beep() override {}
    void processPendingEvents() override {}

private:
    std::string m_texts[2];
    std::int64_t m_value = 0;
    std::int64_t m_maximum = 0;
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Files without any stored flag, as a fresh copy would have them.
void resetFlags(const std::vector<Path>& files) {
    for (const Path& file : files)
        ::lremovexattr(file.c_str(), kDosAttrib);
}

std::vector<Path> makeFiles(const Path& folder, std::size_t count) {
    std::vector<Path> files;
    files.reserve(count);
    // A few subfolders, as real trees have, and never too many names in one.
    for (std::size_t n = 0; n < count; ++n) {
        // Appended, not "d" + ...: GCC 12 warns falsely (-Wrestrict) on that at -O3.
        std::string subName = "d";
        subName += std::to_string(n / 1000);
        const Path sub = folder / subName;
        if (n % 1000 == 0)
            fs::create_directory(sub);
        Path file = sub / ("file-" + std::to_string(n) + ".txt");
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(file.c_str());
            std::exit(1);
        }
        ::close(fd);
        files.push_back(std::move(file));
    }
    return files;
}

// The files as rows of the list, the first on top, as an intake leaves them.
void listFiles(tolvane::platform::RowStore& rows, const std::vector<Path>& files) {
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        rows.addPath(*it, false);
}

// Ours: the apply run as the window starts it, archive ticked, the other boxes
// grey, time on; with `journals`, keeping its undo journal there.
Clock::duration runOurs(const std::vector<Path>& files, tolvane::platform::FileSystem& fileSystem,
                        tolvane::platform::StateFiles* journals = nullptr) {
    tolvane::platform::RowStore rows;
    listFiles(rows, files);
    QuietWindow window;
    using tolvane::worklist::BoxState;
    const tolvane::changes::ApplyPlan plan{
        {BoxState::Grey, BoxState::Checked, BoxState::Grey, BoxState::Grey}, true, kWhen};
    ApplyRun run(rows, window, window, window, fileSystem, journals);

    const auto start = Clock::now();
    const ApplyRun::Outcome outcome = run.SetNewAttributes(plan);
    const auto took = Clock::now() - start;
    if (outcome != ApplyRun::Outcome::Finished ||
        window.panelText(tolvane::platform::StatusBar::kHints) != "Fertig")
        std::exit(1);
    return took;
}

// (c): the file system calls the run makes per file, without the run around them:
// shows what the run itself adds and what the backend costs.
Clock::duration runBackendOnly(const std::vector<Path>& files, tolvane::platform::FileSystem& fileSystem) {
    const tolvane::platform::LocalDateTime when = tolvane::changes::toLocalDateTime(kWhen);
    tolvane::platform::RowStore rows;
    listFiles(rows, files);
    const auto start = Clock::now();
    const auto pass = fileSystem.beginPass(rows.folders());
    for (std::size_t row = rows.count(); row-- > 0;) {
        auto entry = pass->open(rows.folder(row), rows.name(row), rows.kind(row));
        if (!entry || !entry.value()->writeLastWriteTime(when) ||
            !entry.value()->writeAttributes(entry.value()->facts().attributes |
                                            tolvane::platform::attr::kArchive)) {
            std::fprintf(stderr, "%s: failed\n", rows.path(row).c_str());
            std::exit(1);
        }
    }
    return Clock::now() - start;
}

// (a): one xattr write and one utimensat per file, nothing read, nothing checked.
Clock::duration runMinimal(const std::vector<Path>& files, const std::string& value, std::time_t when) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
    const auto start = Clock::now();
    for (const Path& file : files) {
        if (::lsetxattr(file.c_str(), kDosAttrib, value.data(), value.size(), 0) != 0 ||
            ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
            std::perror(file.c_str());
            std::exit(1);
        }
    }
    return Clock::now() - start;
}

std::string base64(const std::string& bytes) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const auto v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kDigits[(v >> shift) & 63];
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const auto v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (two ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += two ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// (b): the shell's way, batched by find.
Clock::duration runShell(const Path& folder, const std::string& value) {
    const std::string command = "find '" + folder.string() + "' -type f -exec touch -h -m -d '" + kTouchDate +
                                "' {} + && find '" + folder.string() + "' -type f -exec setfattr -h -n " +
                                kDosAttrib + " -v 0s" + base64(value) + " {} +";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
    return Clock::now() - start;
}

// Every file carries the flags and the time that were asked for.
bool verify(const std::vector<Path>& files, const std::string& value, std::time_t when) {
    std::string got(256, '\0');
    for (const Path& file : files) {
        struct stat st {};
        const ssize_t size = ::lgetxattr(file.c_str(), kDosAttrib, got.data(), got.size());
        if (::lstat(file.c_str(), &st) != 0 || st.st_mtime != when || size < 0 ||
            got.compare(0, static_cast<std::size_t>(size), value) != 0 ||
            static_cast<std::size_t>(size) != value.size())
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t count = 100000;
    int rounds = 3;
    Path parent = fs::temp_directory_path();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--files")
            count = std::stoul(argv[i + 1]);
        else if (option == "--rounds")
            rounds = std::max(1, std::stoi(argv[i + 1]));
        else if (option == "--dir")
            parent = argv[i + 1];
    }

    const Path folder = parent / ("tolvane-apply-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    std::printf("Creating %zu files in %s ...\n", count, folder.c_str());
    const std::vector<Path> files = makeFiles(folder, count);

    auto fileSystem = tolvane::platform::makeNativeFileSystem();
    // What the program stores for "archive": the value (a) and (b) write too.
    if (runBackendOnly({files[0]}, *fileSystem) == Clock::duration::zero()) {
        std::fprintf(stderr, "the file system keeps no DOS flags here; choose another --dir\n");
        return 1;
    }
    std::string value(256, '\0');
    const ssize_t size = ::lgetxattr(files[0].c_str(), kDosAttrib, value.data(), value.size());
    if (size <= 0)
        return 1;
    value.resize(static_cast<std::size_t>(size));
    struct stat st {};
    ::lstat(files[0].c_str(), &st);
    const std::time_t when = st.st_mtime;

    const auto journals = tolvane::platform::makeStateFilesIn(folder / "state");
    Clock::duration best[5] = {Clock::duration::max(), Clock::duration::max(), Clock::duration::max(),
                               Clock::duration::max(), Clock::duration::max()};
    for (int round = 0; round < rounds; ++round) {
        const char* wrong = nullptr;
        resetFlags(files);
        best[0] = std::min(best[0], runOurs(files, *fileSystem));
        if (!verify(files, value, when))
            wrong = "ours";
        resetFlags(files);
        best[1] = std::min(best[1], runMinimal(files, value, when));
        if (!verify(files, value, when))
            wrong = "(a)";
        resetFlags(files);
        best[2] = std::min(best[2], runShell(folder, value));
        if (!verify(files, value, when))
            wrong = "(b)";
        resetFlags(files);
        best[3] = std::min(best[3], runBackendOnly(files, *fileSystem));
        if (!verify(files, value, when))
            wrong = "(c)";
        resetFlags(files);
        best[4] = std::min(best[4], runOurs(files, *fileSystem, journals.get()));
        if (!verify(files, value, when))
            wrong = "ours with the journal";
        if (wrong != nullptr) {
            std::fprintf(stderr, "%s: wrong result\n", wrong);
            fs::remove_all(folder);
            return 1;
        }
    }
    fs::remove_all(folder);

    const double ours = seconds(best[0]);
    const double minimal = seconds(best[1]);
    const double shell = seconds(best[2]);
    std::printf("files: %zu, best of %d rounds\n", count, rounds);
    std::printf("apply run (ours)                 %8.3f s  %6.2f us/file\n", ours,
                1e6 * ours / static_cast<double>(count));
    std::printf("(a) lsetxattr + utimensat        %8.3f s  %6.2f us/file\n", minimal,
                1e6 * minimal / static_cast<double>(count));
    std::printf("(b) find -exec touch + setfattr  %8.3f s  %6.2f us/file\n", shell,
                1e6 * shell / static_cast<double>(count));
    const double backend = seconds(best[3]);
    std::printf("(c) the backend's calls alone    %8.3f s  %6.2f us/file\n", backend,
                1e6 * backend / static_cast<double>(count));
    std::printf("ours / (a) = %.2f (target <= 2.0)\n", ours / minimal);
    std::printf("ours / (b) = %.2f (target < 1)\n", ours / shell);
    std::printf("ours / (c) = %.2f (what the run adds to the backend)\n", ours / backend);
    std::printf("(a) / ours = %.2f (on a share: target >= 2)\n", minimal / ours);
    const double journalled = seconds(best[4]);
    std::printf("ours with the undo journal       %8.3f s  %6.2f us/file\n", journalled,
                1e6 * journalled / static_cast<double>(count));
    std::printf("with journal / without = %.2f (target <= 1.1)\n", journalled / ours);
    return 0;
}
