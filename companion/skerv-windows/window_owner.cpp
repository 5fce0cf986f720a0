#include "window_owner.h"

#include <algorithm>
#include <span>

#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <tavix/base/c_handle.h>

namespace tavix::skerv {
namespace {

constexpr std::uint64_t max_resource_id = 0x1FFF'FFFF;

bool is_visible(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool is_child_of_root(Display* display, Window window) {
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  const bool found = XQueryTree(display, window, &root, &parent, &children, &count) != 0;
  const CHandle<Window, XFree> owned(children);
  return found && parent == root;
}

// A window manager puts a top-level window into a frame, and marks it with WM_STATE.
bool is_managed(Display* display, Window window) {
  int count = 0;
  const CHandle<Atom, XFree> properties(XListProperties(display, window, &count));
  return std::ranges::count(std::span(properties.get(), static_cast<std::size_t>(count)),
                            XInternAtom(display, "WM_STATE", True)) > 0;
}

std::uint32_t process_of(Display* display, Window window) {
  XResClientIdSpec wanted{.client = window, .mask = XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  int first_event = 0;
  int first_error = 0;
  if (!XResQueryExtension(display, &first_event, &first_error) ||
      XResQueryClientIds(display, 1, &wanted, &count, &ids) != Success)
    return 0;
  const pid_t process = count > 0 ? XResGetClientPid(ids) : 0;
  XResClientIdsDestroy(count, ids);
  return static_cast<std::uint32_t>(std::max(process, 0));
}

}  // namespace

std::uint32_t window_owner(std::uint64_t window_id) {
  if (window_id == 0 || window_id > max_resource_id) return 0;
  const CHandle<Display, XCloseDisplay> connection(XOpenDisplay(nullptr));
  Display* display = connection.get();
  if (display == nullptr) return 0;
  // By default, asking about a window that is gone would end the process.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const bool is_top_level = is_child_of_root(display, window_id) || is_managed(display, window_id);
  return is_top_level && is_visible(display, window_id) ? process_of(display, window_id) : 0;
}

}  // namespace tavix::skerv
