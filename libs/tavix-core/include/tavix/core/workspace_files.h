#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/core/detailed_error.h>

namespace tavix::os {
class Descriptor;
}

namespace tavix::core {

// A folder that an agent may use besides its workspace.
struct SandboxGrant {
  std::filesystem::path path;
  bool writable = false;
};

enum class ToolRuntimeErrorKind {
  InvalidArguments,
  Filesystem,
  PathEscapesWorkspace,
  ReadOnlyGrant,
  FileExceedsLimit,
  HardLinkOutside,
  HardLinkUnchecked,
  HardLinkReadOnly,
};

class ToolRuntimeError : public DetailedError<ToolRuntimeErrorKind> {
 public:
  static ToolRuntimeError invalid_arguments(std::string detail);
  static ToolRuntimeError filesystem(std::string detail);
  static ToolRuntimeError path_escapes_workspace(std::string_view path);
  static ToolRuntimeError read_only_grant(std::string_view path);
  static ToolRuntimeError file_exceeds_limit(std::uint64_t bytes);
  // A file with another name outside every root, with one that could not all be looked for, and with one
  // in a read-only grant, for a write.
  static ToolRuntimeError hard_link_outside(std::string_view path);
  static ToolRuntimeError hard_link_unchecked(std::string_view path);
  static ToolRuntimeError hard_link_read_only(std::string_view path);

  using DetailedError::DetailedError;
};

struct FileLimits {
  std::uint64_t max_read_bytes = 1024 * 1024;
  std::uint64_t max_write_bytes = 4 * 1024 * 1024;
  // Entries looked at, at most, for the other names of a file with hard links.
  std::size_t max_searched_entries = 100'000;
};

// Read, write and list access to a workspace and the folders granted with it, and to nothing else, for
// paths that a model wrote. A relative path stays in the workspace; a grant is reached by its absolute
// path. Links are followed before anything is checked, and where roots nest, the deepest says whether a
// file may be written. A file with hard links is read only when all its names lie in the roots, and written
// only when they all lie where it may be written; the roots are searched for them each time. No folder is
// ever created.
//
// It does not change once made, so any number of threads may share it.
class WorkspaceFiles {
 public:
  static Result<WorkspaceFiles, ToolRuntimeError> create(const std::filesystem::path& root,
                                                         FileLimits limits = {});

  // A grant that is no existing folder, or is a root already, is dropped.
  WorkspaceFiles with_grants(std::span<const SandboxGrant> grants) &&;

  // The canonical path of something that exists and may be read.
  Result<std::filesystem::path, ToolRuntimeError> resolve(std::string_view path) const;

  Result<std::string, ToolRuntimeError> read_file(std::string_view path) const;
  // The same up to max_write_bytes, the most that a write could put in its place.
  Result<std::string, ToolRuntimeError> read_file_to_replace(std::string_view path) const;
  // Creates or replaces the file and returns the number of bytes written.
  Result<std::uint64_t, ToolRuntimeError> write_file(std::string_view path, std::string_view content) const;
  // Bare names, in byte order.
  Result<std::vector<std::string>, ToolRuntimeError> list_dir(std::string_view path) const;

 private:
  WorkspaceFiles(std::filesystem::path workspace, FileLimits limits);

  Result<std::string, ToolRuntimeError> read_up_to(std::string_view path, std::uint64_t max_bytes) const;

  // The deepest root that holds `target`, if any.
  const SandboxGrant* deepest_root(const std::filesystem::path& target) const;
  // The same among those that the caller's `path` may reach.
  Result<const SandboxGrant*, ToolRuntimeError> root_of(const std::filesystem::path& target,
                                                        std::string_view path) const;
  Result<void, ToolRuntimeError> check_writable(const std::filesystem::path& target,
                                                std::string_view path) const;
  Result<std::filesystem::path, ToolRuntimeError> resolve_for_writing(std::string_view path) const;
  enum class Access { Read, Write };
  Result<void, ToolRuntimeError> check_names(const os::Descriptor& file, std::string_view path,
                                             Access access) const;

  // The workspace first; all canonical and all different.
  std::vector<SandboxGrant> roots_;
  FileLimits limits_;
};

}  // namespace tavix::core
