#include "x_display.h"

#include <cstdlib>
#include <stdexcept>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tavix::test {

XDisplay::XDisplay()
    : server_(os::Child::start({.program = "Xvfb",
                                .arguments = {"-displayfd", "1", "-nolisten", "tcp"},
                                .errors = os::Stream::Null})
                  .value()) {
  const auto name = ':' + os::LineReader(server_.output(), 16).next().value().value();
  setenv("DISPLAY", name.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): no other thread reads it
  display_ = XOpenDisplay(name.c_str());
  if (display_ == nullptr) throw std::runtime_error("could not open the display");
  XSynchronize(display_, True);
}

XDisplay::~XDisplay() {
  XCloseDisplay(display_);
  server_.terminate();  // So that it removes its socket.
  server_.wait(Wait::at_most(10s)).ignore();
}

std::uint64_t XDisplay::show_window_claiming_process(long process_id) {
  const auto window = show_child_of(DefaultRootWindow(display_));
  XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&process_id), 1);
  return window;
}

std::uint64_t XDisplay::show_child_of(std::uint64_t parent) {
  const auto window = XCreateSimpleWindow(display_, parent, 0, 0, 100, 100, 0, 0, 0);
  XMapWindow(display_, window);
  return window;
}

void XDisplay::hide(std::uint64_t window) {
  XUnmapWindow(display_, window);
}

void XDisplay::destroy(std::uint64_t window) {
  XDestroyWindow(display_, window);
}

}  // namespace tavix::test
