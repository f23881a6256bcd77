#include "tests/support/failing_file_system.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(fs.writeAttributes(chosen, word).failure(), denied);
    EXPECT_EQ(fs.readAttributes(chosen).value() & platform::attr::kHidden,
              0u);  // the failed write did not reach the disk
    EXPECT_TRUE(fs.writeAttributes(other, word).ok());
    EXPECT_EQ(fs.readAttributes(other).value() & platform::attr::kChangeable, word);
    EXPECT_EQ(fs.callCount(Op::kWriteAttributes, chosen), 1);
    EXPECT_EQ(fs.callCount(Op::kReadAttributes, chosen), 1);

    fs.failOn(Op::kListFolder, dir.path(), denied);
    EXPECT_EQ(fs.listFolder(dir.path()).failure(), denied);
    fs.clearFailures();
    EXPECT_EQ(fs.listFolder(dir.path()).value().size(), 2u);
    EXPECT_TRUE(fs.writeAttributes(chosen, platform::attr::kArchive).ok());
}

}  // namespace
}  // namespace tolvane::test
