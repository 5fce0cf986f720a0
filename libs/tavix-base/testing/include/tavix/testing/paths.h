// Files and folders for tests. A failure throws, which ends the test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavix::test {

// A fresh folder, removed with all it holds at the end of the scope.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

// Creates the parent folders too.
void write_file(const std::filesystem::path& path, std::string_view content);
std::string read_file(const std::filesystem::path& path);

// A file of this checkout, a program of this build, and the pinned Node that runs the test peers.
std::filesystem::path source_path(std::string_view relative);
std::filesystem::path program_path(std::string_view name);
std::filesystem::path node_path();

}  // namespace tavix::test
