#include "tests/support/failing_file_system.h"

#include <gtest/gtest.h>

#include "tests/support/path_access.h"
#include "tests/support/temp_dir.h"

namespace tolvane::test {
namespace {

using Op = FailingFileSystem::Operation;

TEST(FailingFileSystem, FailsOnlyTheChosenOperationOnTheChosenPath) {
    TempDir dir;
    const platform::Path chosen = dir.makeFile("chosen");
    const platform::Path other = dir.makeFile("other");
    FailingFileSystem fs;
    const platform::Failure denied{13, "Zugriff verweigert"};
    fs.failOn(Op::kWriteAttributes, chosen, denied);

    // Hidden and archive: a word every system keeps on a file (Windows sets
    // archive on new files, and Wine cannot clear it).
    const platform::AttributeWord word = platform::attr::kHidden | platform::attr::kArchive;
    EXPECT_EQ(writeAttributes(fs, chosen, word).failure(), denied);
    EXPECT_EQ(readAttributes(fs, chosen).value() & platform::attr::kHidden,
              0u);  // the failed write did not reach the disk
    EXPECT_TRUE(writeAttributes(fs, other, word).ok());
    EXPECT_EQ(readAttributes(fs, other).value() & platform::attr::kChangeable, word);
    EXPECT_EQ(fs.callCount(Op::kWriteAttributes, chosen), 1);
    // Opened once for the write, read once to check it.
    EXPECT_EQ(fs.callCount(Op::kReadEntry, chosen), 2);

    fs.failOn(Op::kReadEntry, other, denied);
    EXPECT_EQ(readAttributes(fs, other).failure(), denied);
    EXPECT_EQ(writeAttributes(fs, other, 0).failure(), denied);

    fs.failOn(Op::kListFolder, dir.path(), denied);
    EXPECT_EQ(listFolder(fs, dir.path()).failure(), denied);
    fs.clearFailures();
    EXPECT_EQ(listFolder(fs, dir.path()).value().size(), 2u);
    EXPECT_TRUE(writeAttributes(fs, chosen, platform::attr::kArchive).ok());
}

}  // namespace
}  // namespace tolvane::test
