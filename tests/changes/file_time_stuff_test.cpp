#include "changes/file_time_stuff.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace tolvane::changes {
namespace {

using platform::Path;

// What `date -r` shows of the file's last-write time in the test's time zone.
std::string dateDashR(const Path& path) {
    const std::string command = "date -r '" + path.string() + "' '+%d.%m.%Y %H:%M:%S'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return "popen failed";
    std::array<char, 128> buffer{};
    std::string out;
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe.get()) != nullptr)
        out += buffer.data();
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

struct statx statxOf(const Path& path) {
    struct statx sx {};
    EXPECT_EQ(::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx), 0);
    return sx;
}

struct Written {
    const char* name;
    DateTimeValue entered;  // hour, minute, second, day, month, year
    std::int64_t utcSeconds;
    const char* shown;  // by date -r
};

class SetFileDateTimeTest : public testing::TestWithParam<Written> {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        if (zone == nullptr || std::string(zone) != "Europe/Berlin")
            GTEST_SKIP() << "needs TZ=Europe/Berlin, as ctest sets it";
    }
    test::TempDir m_dir;
    std::unique_ptr<platform::FileSystem> m_fs = platform::makeNativeFileSystem();
};

// Opens the file at `path` as a run does and sets its time.
platform::Status setFileDateTime(platform::FileSystem& fs, const Path& path, const DateTimeValue& when) {
    platform::FolderTable folders;
    const auto split = platform::splitLastName(path);
    const auto pass = fs.beginPass(folders);
    auto file = pass->open(folders.anchor(split->first), split->second, platform::EntryKind::kFile);
    if (!file)
        return file.failure();
    return SetFileDateTime(*file.value(), when);
}

// The offset is that of the entered date, whatever the season of the run:
// the result reads back as entered in every tool.
TEST_P(SetFileDateTimeTest, ReadsBackAsEnteredAndChangesOnlyTheLastWriteTime) {
    const Path path = m_dir.makeFile("file.txt", "x");
    const struct timespec before[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), before, 0), 0);
    const struct statx old = statxOf(path);

    ASSERT_TRUE(setFileDateTime(*m_fs, path, GetParam().entered).ok());

    const struct statx now = statxOf(path);
    EXPECT_EQ(now.stx_mtime.tv_sec, GetParam().utcSeconds);
    EXPECT_EQ(now.stx_mtime.tv_nsec, 0u);  // whole seconds
    EXPECT_EQ(now.stx_atime.tv_sec, old.stx_atime.tv_sec);
    EXPECT_EQ(now.stx_atime.tv_nsec, old.stx_atime.tv_nsec);
    if ((old.stx_mask & STATX_BTIME) != 0) {
        EXPECT_EQ(now.stx_btime.tv_sec, old.stx_btime.tv_sec);
        EXPECT_EQ(now.stx_btime.tv_nsec, old.stx_btime.tv_nsec);
    }
    EXPECT_EQ(dateDashR(path), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Seasons, SetFileDateTimeTest,
    testing::Values(
        Written{"winter", {{11, 22, 33, 15, 1, 2021}}, 1610706153, "15.01.2021 11:22:33"},
        Written{"summer", {{11, 22, 33, 15, 7, 2021}}, 1626340953, "15.07.2021 11:22:33"},
        Written{"last_winter_second", {{1, 59, 59, 28, 3, 2021}}, 1616893199, "28.03.2021 01:59:59"},
        Written{"first_summer_second", {{3, 0, 0, 28, 3, 2021}}, 1616893200, "28.03.2021 03:00:00"},
        // In the spring-forward gap: moved forward by the hour that does not exist.
        Written{"gap", {{2, 30, 0, 28, 3, 2021}}, 1616895000, "28.03.2021 03:30:00"},
        // The repeated autumn hour: its first occurrence, still in summer time.
        Written{"repeated_hour", {{2, 30, 0, 31, 10, 2021}}, 1635640200, "31.10.2021 02:30:00"},
        Written{"first_allowed", {{0, 0, 0, 1, 1, 1984}}, 441759600, "01.01.1984 00:00:00"},
        Written{"last_allowed", {{23, 59, 59, 31, 12, 2100}}, 4133977199, "31.12.2100 23:59:59"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SetFileDateTimeTest, AFailureIsReturnedAndTheFileKeepsItsTime) {
    const Path missing = m_dir.path() / "gone.txt";
    const platform::Status gone = setFileDateTime(*m_fs, missing, DateTimeValue{{12, 0, 0, 1, 6, 2020}});
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.failure().code, ENOENT);
    EXPECT_FALSE(gone.failure().reason.empty());

    // No such date: refused, never written as something else.
    const Path path = m_dir.makeFile("file.txt", "x");
    const struct statx old = statxOf(path);
    const platform::Status invalid = setFileDateTime(*m_fs, path, DateTimeValue{{12, 0, 0, 29, 2, 2100}});
    ASSERT_FALSE(invalid.ok());
    EXPECT_EQ(invalid.failure().code, EINVAL);
    EXPECT_EQ(statxOf(path).stx_mtime.tv_sec, old.stx_mtime.tv_sec);
}

}  // namespace
}  // namespace tolvane::changes
