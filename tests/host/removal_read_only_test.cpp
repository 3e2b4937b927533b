// The product's own files go although they are read-only: DeleteFileA alone refuses them, and a
// shortcut left behind under a success box is a product still half there. Which files go is in
// the shared removal table (tests/tables/removal_table.cpp); here: only a read-only file has its
// attributes changed.
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

// Only a read-only file has its attributes changed, and only the read-only one is cleared.
TEST(RemovalReadOnly, OnlyReadOnlyFilesHaveTheirAttributesChanged) {
    const Folders f;
    LayOutFree(f);
    sim::SetAttributes(f.DesktopShortcut(), FILE_ATTRIBUTE_READONLY);
    RemoveProduct();
    const std::vector<sim::Call> changes = sim::CallsOf("SetFileAttributesW");
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ("\\\\?\\" + f.DesktopShortcut(), changes[0].args[0]);
    EXPECT_EQ(std::to_string(FILE_ATTRIBUTE_NORMAL), changes[0].args[1]);
}

}  // namespace
