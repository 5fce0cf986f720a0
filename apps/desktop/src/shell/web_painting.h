// How WebKit paints the page: on the processor where GL is drawn in software, as WebKit likes elsewhere.
#pragma once

#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include <tavix/os/environment.h>
#include <tavix/os/files.h>

namespace tavix::shell {

// A device that the kernel offers for drawing with GL, without a screen of its own.
struct RenderNode {
  // The kernel's driver, such as "i915", "amdgpu" or "virtio_gpu".
  std::string driver;
  // False for a virtual GPU that offers no 3-D, which Mesa then draws in software.
  bool draws_3d = true;
};

// The render nodes below `folder`, which is /sys/class/drm on the machine.
std::vector<RenderNode> render_nodes(const os::Path& folder);

// Whether GL is drawn in software here: with no device that draws 3-D, or where the environment asks Mesa for
// its software renderer.
bool draws_gl_in_software(const std::vector<RenderNode>& nodes, const os::Environment& environment);

// Settles how WebKit paints, for the page's processes that the program starts later. It writes the
// environment, and so comes before any other thread starts. A choice that the user made there stands.
void choose_web_painting();

// As choose_web_painting() found it. The page draws its 3-D office more cheaply then.
bool gl_is_drawn_in_software();

// A feature of WebKit's settings, by its identifier, and whether it is to be on.
struct WebFeature {
  std::string_view name;
  bool enabled;
};

// Where GL is drawn in software (`in_software`, as gl_is_drawn_in_software() answers): the page's 2-D
// canvases are painted on the processor as the rest of the page is, its scrolling areas are scrolled by the
// page rather than by the compositor, and each frame is put together only where something changed. Elsewhere
// none, and WebKit's own choice stands.
std::vector<WebFeature> canvas_painting(bool in_software);

// Sets `features` in `settings`.
void set_features(WebKitSettings* settings, const std::vector<WebFeature>& features);

}  // namespace tavix::shell
