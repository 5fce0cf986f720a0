#pragma once

#include <cstdint>

#include <tavix/os/process.h>

struct _XDisplay;

namespace tavix::test {

// An Xvfb server that becomes this process's DISPLAY, and windows on it that this process owns.
class XDisplay {
 public:
  XDisplay();
  ~XDisplay();

  // Its _NET_WM_PID says `process_id`.
  std::uint64_t show_window_claiming_process(long process_id);
  std::uint64_t show_child_of(std::uint64_t parent);
  void hide(std::uint64_t window);
  void destroy(std::uint64_t window);

 private:
  os::Child server_;
  _XDisplay* display_ = nullptr;
};

}  // namespace tavix::test
