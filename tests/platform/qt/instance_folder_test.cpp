// The channel's place on POSIX: a folder of this user alone, and a socket in
// it that no one else may open. Windows keeps no such folder: its pipe carries
// an access list of its own.
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QTest>

#include "platform/qt/instance_channel.h"
#include "tests/support/temp_dir.h"

using tolvane::platform::InstanceServer;
using tolvane::platform::Path;

namespace {

mode_t modeOf(const Path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

}  // namespace

class InstanceFolderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void privateFolderAndSocketAreClosedToOthers() {
        const tolvane::test::TempDir dir;
        std::string reason;
        const Path folder = dir.path() / "privat";
        // An existing folder of our own that others may enter is closed first.
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0755);
        const auto address = tolvane::platform::instanceAddressIn(folder, reason);
        QVERIFY2(address.has_value(), reason.c_str());
        QCOMPARE(modeOf(folder), mode_t{0700});
        InstanceServer server([](std::vector<Path>) { return true; });
        QVERIFY2(server.listen(address->socketName, true, reason), reason.c_str());
        QCOMPARE(modeOf(address->socketName.toStdString()), mode_t{0600});
    }

    void foldersThatAreNotOursAreRefused() {
        const tolvane::test::TempDir dir;
        std::string reason;
        dir.makeFolder("ziel");
        std::filesystem::create_directory_symlink(dir.path() / "ziel", dir.path() / "verweis");
        QVERIFY(!tolvane::platform::instanceAddressIn(dir.path() / "verweis", reason).has_value());
        QVERIFY(!reason.empty());
        dir.makeFile("datei");
        QVERIFY(!tolvane::platform::instanceAddressIn(dir.path() / "datei", reason).has_value());
        if (::geteuid() != 0)
            QSKIP("giving a folder to another user needs root");
        const Path foreign = dir.makeFolder("fremd");
        QCOMPARE(::chown(foreign.c_str(), 65534, 65534), 0);
        ::chmod(foreign.c_str(), 0700);
        reason.clear();
        QVERIFY(!tolvane::platform::instanceAddressIn(foreign, reason).has_value());
        QVERIFY(reason.find("anderen Benutzer") != std::string::npos);
    }
};

QTEST_GUILESS_MAIN(InstanceFolderTest)
#include "instance_folder_test.moc"
