/*
 * Tests VisPlugin::Load, which returns either a loaded plug-in or an error string, against the
 * test variant libraries. A good library yields its module 0, and each broken one yields a message
 * naming its fault and path. The file also checks how PluginPath maps a name to a library path.
 */
#include "host/core/vis/vis_plugin.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/host/support/test_audio.h"

namespace zelvaro::host {
namespace {

// ZELVARO_TEST_PLUGIN_DIR is set by the build to the folder where the variant libraries are
// written.
std::string Lib(const std::string& variant) {
    return std::string(ZELVARO_TEST_PLUGIN_DIR) + "/vis_test_" + variant + ".so";
}

// Gives "(loaded)" on success, so a library that loads shows up as a mismatch in the comparison.
std::string ErrorOf(const std::string& path) {
    auto r = VisPlugin::Load(path);
    auto* e = std::get_if<std::string>(&r);
    return e != nullptr ? *e : "(loaded)";
}

TEST(VisPlugin, AGoodLibraryGivesItsModuleZero) {
    auto r = VisPlugin::Load(Lib("good"));
    ASSERT_TRUE(std::holds_alternative<VisPlugin>(r)) << std::get<std::string>(r);
    auto& plugin = std::get<VisPlugin>(r);
    EXPECT_EQ(plugin.Header().version, 0x101);
    EXPECT_STREQ(plugin.Module().description, "Plain module");
    EXPECT_EQ(plugin.Module().delayMs, 25);
    EXPECT_NE(plugin.Handle(), nullptr);
    // The variant's GetModule answers only index 0.
    EXPECT_EQ(plugin.Header().getModule(1), nullptr);
}

TEST(VisPlugin, BrokenLibrariesAreRefusedWithTheReason) {
    zelvaro::testing::TempDir dir;
    const auto notElf = dir.File("vis_text.so");
    std::ofstream(notElf) << "just text";
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {Lib("no_export"),
         "not a visualization plug-in (no winampVisGetHeader export): " + Lib("no_export")},
        {Lib("wrong_version"),
         "plug-in header version 0x100, expected 0x101: " + Lib("wrong_version")},
        {Lib("null_header"), "plug-in gave no header: " + Lib("null_header")},
        {Lib("no_module"), "plug-in has no module 0: " + Lib("no_module")},
        {Lib("no_render"), "plug-in module lacks Init, Render or Quit: " + Lib("no_render")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(c.path), c.expected);
    }
    // rfind with position 0 checks that the message starts with this prefix; the dynamic loader's
    // own text after it is not compared.
    EXPECT_EQ(ErrorOf(notElf).rfind("cannot load plug-in " + notElf + ": ", 0), 0u)
        << ErrorOf(notElf);
    // A path where no file exists fails the same way as a file that is not a library.
    EXPECT_EQ(ErrorOf(dir.File("vis_none.so")).rfind("cannot load plug-in ", 0), 0u);
}

TEST(VisPlugin, PluginNamesMapToThePluginsFolder) {
    // A bare name becomes vis_<name>.so in the plug-ins folder; a relative or absolute path is
    // kept as given.
    EXPECT_EQ(PluginPath("/opt/z/Plugins", "Zelvaro"), "/opt/z/Plugins/vis_Zelvaro.so");
    EXPECT_EQ(PluginPath("/opt/z/Plugins", "./mine.so"), "./mine.so");
    EXPECT_EQ(PluginPath("/opt/z/Plugins", "/abs/x.so"), "/abs/x.so");
}

}  // namespace
}  // namespace zelvaro::host
