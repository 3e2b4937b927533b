// The product's own files go although they are read-only: DeleteFileA alone refuses them, and a
// shortcut left behind under a success box is a product still half there.
#include <string>
#include <vector>

#include "tests/host/installation.h"

namespace {

using namespace installation;

TEST(RemovalReadOnly, TheProductsOwnFilesGoReadOnlyOrNot) {
    const Folders f;
    struct Case {
        const char* name;
        bool plus;
        std::vector<std::string> readOnly;
    };
    const Case cases[] = {
        {"shortcuts outside the product's folders", false, {f.DesktopShortcut(), f.ProgramsShortcut()}},
        {"files in the product's folders", false, {f.MenuShortcut(), f.FreeExe(), f.Uninstaller()}},
        {"with Plus: every file of the Free edition",
         true,
         {f.DesktopShortcut(), f.ProgramsShortcut(), f.MenuShortcut(), f.FreeExe(), f.Uninstaller()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayOutFree(f);
        if (c.plus) sim::AddFile(f.PlusExe(), "MZ plus");
        for (const std::string& path : c.readOnly) sim::SetAttributes(path, FILE_ATTRIBUTE_READONLY);

        EXPECT_EQ(0, RemoveProduct());

        for (const std::string& path : c.readOnly) EXPECT_FALSE(sim::Exists(path)) << path;
        EXPECT_EQ(c.plus, sim::Exists(f.PlusExe()));
    }
}

// Only a read-only file has its attributes changed, and only the read-only one is cleared.
TEST(RemovalReadOnly, OnlyReadOnlyFilesHaveTheirAttributesChanged) {
    const Folders f;
    LayOutFree(f);
    sim::SetAttributes(f.DesktopShortcut(), FILE_ATTRIBUTE_READONLY);
    RemoveProduct();
    const std::vector<sim::Call> changes = sim::CallsOf("SetFileAttributesA");
    ASSERT_EQ(1u, changes.size());
    EXPECT_EQ(f.DesktopShortcut(), changes[0].args[0]);
    EXPECT_EQ(std::to_string(FILE_ATTRIBUTE_NORMAL), changes[0].args[1]);
}

}  // namespace
