#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/core/workspace_files.h>
#include <tavix/os/files.h>

namespace tavix::core {
namespace {

using os::Path;

template <typename T>
Result<T, ToolRuntimeError> from_system(os::SystemResult<T> result) {
  return std::move(result).map_error(
      [](const Error& error) { return ToolRuntimeError::filesystem(error.message()); });
}

// A file with a second name may share its content with one anywhere on the disk, so it counts as a way out.
template <typename T>
Result<T, ToolRuntimeError> from_system(os::SystemResult<T> result, std::string_view path) {
  if (!result && result.error().kind() == std::errc::too_many_links) {
    return fail(ToolRuntimeError::path_escapes_workspace(path));
  }
  return from_system(std::move(result));
}

bool is_folder(const Path& path) {
  std::error_code ignored;
  return is_directory(path, ignored);
}

// By whole components, so that ws2 does not lie under ws. Both paths must be canonical.
bool lies_under(const Path& path, const Path& root) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

os::SystemResult<std::vector<std::string>> entry_names(const Path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error); !error && entry != end(entry);
       entry.increment(error)) {
    names.push_back(text::decode_lossy(entry->path().filename().string()));
  }
  if (error) return os::fail_system(error);
  return names;
}

}  // namespace

ToolRuntimeError ToolRuntimeError::invalid_arguments(std::string detail) {
  return {ToolRuntimeErrorKind::InvalidArguments, "invalid tool arguments: {}", std::move(detail)};
}

ToolRuntimeError ToolRuntimeError::filesystem(std::string detail) {
  return {ToolRuntimeErrorKind::Filesystem, "filesystem error: {}", std::move(detail)};
}

ToolRuntimeError ToolRuntimeError::path_escapes_workspace(std::string_view path) {
  return {ToolRuntimeErrorKind::PathEscapesWorkspace, "path escapes workspace: {}", std::string(path)};
}

ToolRuntimeError ToolRuntimeError::read_only_grant(std::string_view path) {
  return {ToolRuntimeErrorKind::ReadOnlyGrant, "read-only grant: {}", std::string(path)};
}

ToolRuntimeError ToolRuntimeError::file_exceeds_limit(std::uint64_t bytes) {
  return {ToolRuntimeErrorKind::FileExceedsLimit, "file exceeds limit: {} bytes", std::to_string(bytes)};
}

WorkspaceFiles::WorkspaceFiles(Path workspace, FileLimits limits)
    : roots_{{.path = std::move(workspace), .writable = true}}, limits_(limits) {}

Result<WorkspaceFiles, ToolRuntimeError> WorkspaceFiles::create(const Path& root, FileLimits limits) {
  auto workspace = TRY(from_system(os::canonical_path(root)));
  if (!is_folder(workspace)) return fail(ToolRuntimeError::filesystem("workspace root is not a directory"));
  return WorkspaceFiles(std::move(workspace), limits);
}

WorkspaceFiles WorkspaceFiles::with_grants(std::span<const SandboxGrant> grants) && {
  for (const auto& grant : grants) {
    const auto folder = os::canonical_path(grant.path);
    if (folder && is_folder(*folder) && std::ranges::count(roots_, *folder, &SandboxGrant::path) == 0) {
      roots_.push_back({.path = *folder, .writable = grant.writable});
    }
  }
  return std::move(*this);
}

Result<const SandboxGrant*, ToolRuntimeError> WorkspaceFiles::root_of(const Path& target,
                                                                      std::string_view path) const {
  const SandboxGrant* deepest = nullptr;
  if (Path(path).is_absolute() || lies_under(target, roots_.front().path)) {
    for (const auto& root : roots_) {
      if (lies_under(target, root.path) && (!deepest || lies_under(root.path, deepest->path)))
        deepest = &root;
    }
  }
  if (!deepest) return fail(ToolRuntimeError::path_escapes_workspace(path));
  return deepest;
}

Result<void, ToolRuntimeError> WorkspaceFiles::check_writable(const Path& target,
                                                              std::string_view path) const {
  if (!TRY(root_of(target, path))->writable) return fail(ToolRuntimeError::read_only_grant(path));
  return {};
}

Result<Path, ToolRuntimeError> WorkspaceFiles::resolve(std::string_view path) const {
  // Joining leaves an absolute path as it is.
  auto target = TRY(from_system(os::canonical_path(roots_.front().path / path)));
  TRY(root_of(target, path));
  return target;
}

Result<Path, ToolRuntimeError> WorkspaceFiles::resolve_for_writing(std::string_view path) const {
  const Path given(path);
  const auto folder = TRY(from_system(os::canonical_path(roots_.front().path / given.parent_path())));
  TRY(check_writable(folder, path));

  const auto name = given.filename();
  if (name.empty() || name == "." || name == "..") {
    return fail(ToolRuntimeError::invalid_arguments("path must name a file"));
  }
  auto target = folder / name;
  if (std::error_code ignored; !is_symlink(target, ignored)) return target;

  // Writing through a link that leads nowhere would create a file wherever it points.
  auto linked = os::canonical_path(target);
  if (!linked) return fail(ToolRuntimeError::path_escapes_workspace(path));
  TRY(check_writable(*linked, path));
  return std::move(*linked);
}

// A resolved path ends in no link, so reads and writes refuse one that has appeared since the check, and
// a hard link whenever it appeared.
Result<std::string, ToolRuntimeError> WorkspaceFiles::read_file(std::string_view path) const {
  const auto target = TRY(resolve(path));
  std::error_code error;
  if (const auto size = file_size(target, error); !error && size > limits_.max_read_bytes) {
    return fail(ToolRuntimeError::file_exceeds_limit(size));
  }
  return from_system(os::read_file(target, limits_.max_read_bytes, os::Links::RefuseAll), path);
}

Result<std::uint64_t, ToolRuntimeError> WorkspaceFiles::write_file(std::string_view path,
                                                                   std::string_view content) const {
  if (content.size() > limits_.max_write_bytes)
    return fail(ToolRuntimeError::file_exceeds_limit(content.size()));
  const auto target = TRY(resolve_for_writing(path));
  TRY(from_system(os::overwrite_file(target, content, os::Links::RefuseAll), path));
  return content.size();
}

Result<std::vector<std::string>, ToolRuntimeError> WorkspaceFiles::list_dir(std::string_view path) const {
  const auto folder = TRY(resolve(path));
  if (!is_folder(folder)) return fail(ToolRuntimeError::filesystem("path is not a directory"));
  auto names = TRY(from_system(entry_names(folder)));
  std::ranges::sort(names);
  return names;
}

}  // namespace tavix::core
