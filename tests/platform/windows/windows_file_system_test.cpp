#include "platform/windows/windows_file_system.h"

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

#include "platform/path.h"
#include "platform/windows/windows_errors.h"
#include "tests/support/path_access.h"
#include "tests/support/temp_dir.h"

namespace tolvane::platform::windows {
namespace {

using test::TempDir;

// ---- Failure reasons ----------------------------------------------------------------

struct Reason {
    const char* name;
    std::uint32_t code;
    const char* expected;
};

class Win32Reason : public testing::TestWithParam<Reason> {};

TEST_P(Win32Reason, IsGermanWithTheCodeAsTheNumber) {
    EXPECT_EQ(failureFromWin32(GetParam().code),
              (Failure{static_cast<int>(GetParam().code), GetParam().expected}));
}

INSTANTIATE_TEST_SUITE_P(
    Codes, Win32Reason,
    testing::Values(Reason{"file_not_found", ERROR_FILE_NOT_FOUND, "Datei oder Ordner nicht gefunden"},
                    Reason{"path_not_found", ERROR_PATH_NOT_FOUND, "Datei oder Ordner nicht gefunden"},
                    Reason{"bad_net_name", ERROR_BAD_NET_NAME, "Datei oder Ordner nicht gefunden"},
                    Reason{"access_denied", ERROR_ACCESS_DENIED, "Zugriff verweigert"},
                    Reason{"write_protect", ERROR_WRITE_PROTECT, "Das Medium ist schreibgeschützt"},
                    Reason{"sharing_violation", ERROR_SHARING_VIOLATION,
                           "Die Datei oder der Ordner wird gerade benutzt"},
                    Reason{"invalid_name", ERROR_INVALID_NAME, "Der Name ist ungültig"},
                    Reason{"too_long", ERROR_FILENAME_EXCED_RANGE, "Der Name oder Pfad ist zu lang"},
                    Reason{"not_ready", ERROR_NOT_READY, "Das Laufwerk ist nicht bereit"},
                    Reason{"disk_full", ERROR_DISK_FULL, "Auf dem Medium ist kein Platz mehr frei"},
                    Reason{"stopped_on_link", kErrorStoppedOnLink,
                           "Zu viele oder nicht verfolgte symbolische Verknüpfungen"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Win32ReasonOther, AnyOtherCodeHasAReasonAndKeepsItsNumber) {
    for (const std::uint32_t code : {std::uint32_t{ERROR_OUTOFMEMORY}, std::uint32_t{0x2BADBEEF}}) {
        const Failure failure = failureFromWin32(code);
        EXPECT_EQ(failure.code, static_cast<int>(code));
        EXPECT_FALSE(failure.reason.empty());
        // No full stop or line break from the system's message text.
        EXPECT_NE(failure.reason.back(), '.');
        EXPECT_NE(failure.reason.back(), '\n');
    }
    EXPECT_EQ(failureFromWin32(0x2BADBEEF).reason, "Unbekannter Fehler");
}

// ---- Long paths ---------------------------------------------------------------------------

TEST(WindowsLongPath, EveryOperationReachesAPathBeyondTheClassicLimit) {
    TempDir dir;
    // Made with the prefix here; the backend gets the plain path.
    Path folder = dir.path();
    while (folder.native().size() < 300) {
        folder /= std::wstring(60, L'x') + std::to_wstring(folder.native().size());
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + folder.native()).c_str(), nullptr)) << ::GetLastError();
    }
    const Path file = folder / L"lang.txt";
    const HANDLE h = ::CreateFileW((L"\\\\?\\" + file.native()).c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << ::GetLastError();
    ::CloseHandle(h);

    WindowsFileSystem fs;
    const auto before = tolvane::test::readAttributes(fs, file);
    ASSERT_TRUE(before.ok()) << before.failure().reason;
    ASSERT_TRUE(tolvane::test::writeAttributes(fs, file, attr::kHidden | attr::kArchive).ok());
    EXPECT_EQ(tolvane::test::readAttributes(fs, file).value() & attr::kChangeable,
              attr::kHidden | attr::kArchive);
    ASSERT_TRUE(tolvane::test::writeLastWriteTime(fs, file, {2002, 5, 7, 14, 5, 9}).ok());
    EXPECT_TRUE(tolvane::test::readFacts(fs, file).ok());
    const auto listed = tolvane::test::listFolder(fs, folder);
    ASSERT_TRUE(listed.ok()) << listed.failure().reason;
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0].name, Path(L"lang.txt"));
    ASSERT_TRUE(
        tolvane::test::writeAttributes(fs, file, attr::kArchive).ok());  // so that the folder can be removed
}

// ---- Times of a file that is held open --------------------------------------------------------

TEST(WindowsTime, AFileHeldOpenWithoutSharingStillGetsItsTime) {
    TempDir dir;
    const Path path = dir.makeFile("held.txt", "x");
    const HANDLE holder =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE) << ::GetLastError();
    WindowsFileSystem fs;
    const Status status = tolvane::test::writeLastWriteTime(fs, path, {2002, 5, 7, 14, 5, 9});
    const auto after = tolvane::test::readLastWriteTime(fs, path);
    ::CloseHandle(holder);
    ASSERT_TRUE(status.ok()) << status.failure().reason;
    const auto again = tolvane::test::writeLastWriteTime(fs, path, {2002, 5, 7, 14, 5, 9});
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(after.value(), tolvane::test::readLastWriteTime(fs, path).value());
}

}  // namespace
}  // namespace tolvane::platform::windows
