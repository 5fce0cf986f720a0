/*
 * Checks how the program decides between painting on the processor and on the graphics card. The
 * decision is tested on made-up nodes and environments, the canvas features against the WebKit
 * that is installed, and the reading of nodes on a temporary folder tree that add_node builds. So
 * apart from the WebKit check, the results do not depend on the graphics hardware of the machine
 * that runs them.
 */
#include "shell/web_painting.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include <gtest/gtest.h>

#include <tavix/testing/paths.h>

namespace tavix::shell {
namespace {

using Nodes = std::vector<RenderNode>;

const RenderNode graphics_card{.driver = "amdgpu"};

// The environment can overrule the hardware: the same card gives true with LIBGL_ALWAYS_SOFTWARE
// at "1" and false with it at "False", so the value counts and not just its presence.
TEST(WebPainting, PaintsOnTheProcessorOnlyWhereGlIsDrawnInSoftware) {
  const struct {
    const char* machine;
    Nodes nodes;
    os::Environment environment;
    bool in_software;
  } cases[] = {
      {"no device at all", {}, {}, true},
      {"a virtual GPU without 3-D", {{.driver = "virtio_gpu", .draws_3d = false}}, {}, true},
      {"a graphics card", {graphics_card}, {}, false},
      {"a graphics card beside a device that draws nothing",
       {{.driver = "vgem", .draws_3d = false}, graphics_card},
       {},
       false},
      {"a graphics card that the user turned off", {graphics_card}, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true},
      {"a graphics card, with the switch off", {graphics_card}, {{"LIBGL_ALWAYS_SOFTWARE", "False"}}, false},
      {"a graphics card, with Mesa told to use llvmpipe",
       {graphics_card},
       {{"GALLIUM_DRIVER", "llvmpipe"}},
       true},
      {"a graphics card, with Mesa told to use its driver",
       {graphics_card},
       {{"GALLIUM_DRIVER", "radeonsi"}},
       false},
  };
  for (const auto& [machine, nodes, environment, in_software] : cases)
    EXPECT_EQ(draws_gl_in_software(nodes, environment), in_software) << machine;
}

TEST(WebPainting, PaintsCanvasesOnTheProcessorAndOnlyWhatChangedWhereGlIsDrawnInSoftware) {
  EXPECT_TRUE(canvas_painting(false).empty());
  // WebKit ignores a feature that it does not know.
  WebKitFeatureList* const all = webkit_settings_get_all_features();
  // These views point into strings that the feature list keeps alive, so the list is released only
  // after the last comparison.
  std::vector<std::string_view> known;
  for (gsize index = 0; index < webkit_feature_list_get_length(all); ++index)
    known.emplace_back(webkit_feature_get_identifier(webkit_feature_list_get(all, index)));
  const auto features = canvas_painting(true);
  EXPECT_EQ(features.size(), 3U);
  // A misspelt or withdrawn name would otherwise go unnoticed, since it would simply have no
  // effect.
  for (const auto& [name, _] : features) EXPECT_NE(std::ranges::find(known, name), known.end()) << name;
  webkit_feature_list_unref(all);
}

// /sys/class/drm, as the kernel lays it out: each node links to its device, which links to its driver.
void add_node(const test::TempFolder& sys, const std::string& node, const std::string& driver,
              const char* features = nullptr) {
  const auto device = sys / "devices" / node;
  // Nodes may share a driver: create_directories accepts a folder that already exists, as for the
  // second virtio_gpu node.
  std::filesystem::create_directories(sys / "drivers" / driver);
  std::filesystem::create_directories(device);
  std::filesystem::create_directory_symlink(sys / "drivers" / driver, device / "driver");
  // Without the argument no features file exists, as for the i915 and vgem nodes below.
  if (features) test::write_file(device / "features", features);
  std::filesystem::create_directories(sys / "drm" / node);
  std::filesystem::create_directory_symlink(device, sys / "drm" / node / "device");
}

TEST(WebPainting, ReadsTheRenderNodesOfTheKernel) {
  const test::TempFolder sys;
  add_node(sys, "renderD128", "i915");
  add_node(sys, "renderD129", "virtio_gpu", "0100000000000000000000000000000000\n");
  // This differs from the node before it only in the first character of its features, and the test
  // expects one virtio_gpu node that draws 3-D and one that does not.
  add_node(sys, "renderD130", "virtio_gpu", "1100000000000000000000000000000000\n");
  add_node(sys, "renderD131", "vgem");
  // A screen, not a render node.
  add_node(sys, "card0", "i915");

  std::vector<std::pair<std::string, bool>> described;
  for (const auto& node : render_nodes(sys / "drm")) described.emplace_back(node.driver, node.draws_3d);
  // Folders are listed in no fixed order, so the pairs are sorted by driver, then false before
  // true. Had card0 been counted, {"i915", true} would appear twice.
  std::ranges::sort(described);
  EXPECT_EQ(described, (std::vector<std::pair<std::string, bool>>{
                           {"i915", true}, {"vgem", false}, {"virtio_gpu", false}, {"virtio_gpu", true}}));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(render_nodes(sys / "missing").empty());
}

}  // namespace
}  // namespace tavix::shell
