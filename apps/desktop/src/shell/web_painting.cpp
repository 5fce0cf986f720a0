#include "shell/web_painting.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

#include <glib.h>

namespace tavix::shell {
namespace {

// A driver that hands out memory to draw in but draws nothing itself.
constexpr std::string_view memory_only_driver = "vgem";
constexpr std::string_view virtual_gpu_driver = "virtio_gpu";
// Mesa's own renderers that draw on the processor.
constexpr std::array software_renderers{"llvmpipe", "softpipe", "swrast"};
bool gl_in_software = true;

// Mesa reads a switch that is set to anything but these as on.
constexpr std::array switch_off{"0", "n", "no", "f", "false"};

std::string link_name(const os::Path& link) {
  std::error_code error;
  return std::filesystem::read_symlink(link, error).filename().string();
}

// A virtual GPU lists what it offers as a row of 0 and 1, and the first says whether it draws 3-D.
bool virtual_gpu_draws_3d(const os::Path& device) {
  const auto features = os::read_file(device / "features", 4096);
  return features && features->starts_with('1');
}

bool lower_equals(std::string_view text, std::string_view word) {
  return std::ranges::equal(text, word, [](char a, char b) { return g_ascii_tolower(a) == b; });
}

}  // namespace

std::vector<RenderNode> render_nodes(const os::Path& folder) {
  std::vector<RenderNode> nodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (!entry.path().filename().string().starts_with("renderD")) continue;
    const auto device = entry.path() / "device";
    RenderNode node{.driver = link_name(device / "driver")};
    if (node.driver == virtual_gpu_driver) node.draws_3d = virtual_gpu_draws_3d(device);
    if (node.driver == memory_only_driver) node.draws_3d = false;
    nodes.push_back(std::move(node));
  }
  return nodes;
}

bool draws_gl_in_software(const std::vector<RenderNode>& nodes, const os::Environment& environment) {
  const auto variable = [&](std::string_view name) -> const std::string* {
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : &found->second;
  };
  if (const auto* forced = variable("LIBGL_ALWAYS_SOFTWARE");
      forced &&
      std::ranges::none_of(switch_off, [&](std::string_view off) { return lower_equals(*forced, off); }))
    return true;
  if (const auto* driver = variable("GALLIUM_DRIVER");
      driver && std::ranges::find(software_renderers, *driver) != software_renderers.end())
    return true;
  return std::ranges::none_of(nodes, &RenderNode::draws_3d);
}

// WebKit paints the page's layers through GL, with a GL context for each painting thread. Where GL is drawn
// in software, on a machine without a graphics card or in a virtual one, those contexts hold some 40 MiB more
// for the first screen than painting on the processor, which is quicker there too. Where a graphics card
// draws GL, it paints for next to nothing, and WebKit's own choice stands. Layers are still put together, and
// WebGL still drawn, through GL.
void choose_web_painting() {
  gl_in_software = draws_gl_in_software(render_nodes("/sys/class/drm"), os::current_environment());
  if (gl_in_software) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

bool gl_is_drawn_in_software() {
  return gl_in_software;
}

// Drawn through GL in software, a 2-D canvas is a layer of its own that is put together with the window again
// as a whole each time it changes; and WebKit puts the whole window together for every frame, however little
// of it changed. On the processor, a canvas is painted only where it changed, and then only that part is put
// together.
//
// A scrolling area that the compositor scrolls on its own is a layer of its own, and in software GL the
// compositor draws such a layer's whole visible part again whenever anything inside it changed: one step of a
// small label or one frame of the office's canvas in the page's scrolling area costs a frame of nearly the
// whole page in llvmpipe. Scrolled by the page instead, the area is painted into the layer under it, and only
// what changed is painted and put together again.
std::vector<WebFeature> canvas_painting(bool in_software) {
  if (!in_software) return {};
  return {{.name = "CanvasUsesAcceleratedDrawing", .enabled = false},
          {.name = "UseDamagingInformationForCompositing", .enabled = true},
          {.name = "AsyncOverflowScrolling", .enabled = false}};
}

void set_features(WebKitSettings* settings, const std::vector<WebFeature>& features) {
  WebKitFeatureList* const all = webkit_settings_get_all_features();
  for (gsize index = 0; index < webkit_feature_list_get_length(all); ++index) {
    WebKitFeature* const feature = webkit_feature_list_get(all, index);
    const std::string_view name = webkit_feature_get_identifier(feature);
    for (const auto& wanted : features)
      if (wanted.name == name)
        webkit_settings_set_feature_enabled(settings, feature, gboolean{wanted.enabled});
  }
  webkit_feature_list_unref(all);
}

}  // namespace tavix::shell
