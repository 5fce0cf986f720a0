#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include <tavix/base/text.h>

namespace tavix::test {

// Takes the id as a child prints it. A zombie does not run.
inline bool is_running(std::string_view process_id) {
  std::ifstream file("/proc/" + std::string(text::trim(process_id)) + "/stat");
  std::string status;
  return std::getline(file, status) && !status.contains(") Z ");
}

}  // namespace tavix::test
