#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/core/workspace_files.h>
#include <tavix/os/file_names.h>
#include <tavix/os/files.h>

namespace tavix::core {
namespace {

using os::Path;

template <typename T>
Result<T, ToolRuntimeError> from_system(os::SystemResult<T> result) {
  return std::move(result).map_error(
      [](const Error& error) { return ToolRuntimeError::filesystem(error.message()); });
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

ToolRuntimeError ToolRuntimeError::hard_link_outside(std::string_view path) {
  return {ToolRuntimeErrorKind::HardLinkOutside, "hard link to a file outside the workspace: {}",
          std::string(path)};
}

ToolRuntimeError ToolRuntimeError::hard_link_unchecked(std::string_view path) {
  return {ToolRuntimeErrorKind::HardLinkUnchecked,
          "hard link to a file that may lie outside the workspace: {}", std::string(path)};
}

ToolRuntimeError ToolRuntimeError::hard_link_read_only(std::string_view path) {
  return {ToolRuntimeErrorKind::HardLinkReadOnly, "hard link to a file in a read-only grant: {}",
          std::string(path)};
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

const SandboxGrant* WorkspaceFiles::deepest_root(const Path& target) const {
  const SandboxGrant* deepest = nullptr;
  for (const auto& root : roots_) {
    if (lies_under(target, root.path) && (!deepest || lies_under(root.path, deepest->path))) deepest = &root;
  }
  return deepest;
}

Result<const SandboxGrant*, ToolRuntimeError> WorkspaceFiles::root_of(const Path& target,
                                                                      std::string_view path) const {
  const SandboxGrant* deepest = nullptr;
  if (Path(path).is_absolute() || lies_under(target, roots_.front().path)) deepest = deepest_root(target);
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

// Another name of a file shares its content, and it may lie anywhere on the disk. So a file with several
// is the workspace's own only when the roots hold all of them, and, to be written, when none lies where no
// write may go. The names are looked for from the open file, so that one swapped in after the path was
// resolved is the one checked.
Result<void, ToolRuntimeError> WorkspaceFiles::check_names(const os::Descriptor& file, std::string_view path,
                                                           Access access) const {
  if (TRY(from_system(os::name_count(file))) <= 1) return {};
  std::vector<Path> folders;
  for (const auto& root : roots_) folders.push_back(root.path);
  const auto names = TRY(from_system(os::find_names(file, folders, limits_.max_searched_entries)));
  if (names.paths.size() < names.count) {
    return fail(names.complete ? ToolRuntimeError::hard_link_outside(path)
                               : ToolRuntimeError::hard_link_unchecked(path));
  }
  if (access == Access::Write && std::ranges::any_of(names.paths, [&](const Path& name) {
        const auto* root = deepest_root(name);
        return !root || !root->writable;
      })) {
    return fail(ToolRuntimeError::hard_link_read_only(path));
  }
  return {};
}

// A resolved path ends in no link, so reads and writes refuse one that has appeared since the check.
Result<std::string, ToolRuntimeError> WorkspaceFiles::read_file(std::string_view path) const {
  return read_up_to(path, limits_.max_read_bytes);
}

Result<std::string, ToolRuntimeError> WorkspaceFiles::read_file_to_replace(std::string_view path) const {
  return read_up_to(path, std::max(limits_.max_read_bytes, limits_.max_write_bytes));
}

Result<std::string, ToolRuntimeError> WorkspaceFiles::read_up_to(std::string_view path,
                                                                 std::uint64_t max_bytes) const {
  const auto target = TRY(resolve(path));
  std::error_code error;
  if (const auto size = file_size(target, error); !error && size > max_bytes) {
    return fail(ToolRuntimeError::file_exceeds_limit(size));
  }
  const auto file = TRY(from_system(os::open_regular_file(target, os::Links::Refuse)));
  TRY(check_names(file, path, Access::Read));
  return from_system(os::read_file(file, max_bytes));
}

Result<std::uint64_t, ToolRuntimeError> WorkspaceFiles::write_file(std::string_view path,
                                                                   std::string_view content) const {
  if (content.size() > limits_.max_write_bytes)
    return fail(ToolRuntimeError::file_exceeds_limit(content.size()));
  const auto target = TRY(resolve_for_writing(path));
  const auto file = TRY(from_system(os::open_for_overwrite(target)));
  TRY(check_names(file, path, Access::Write));
  TRY(from_system(os::overwrite(file, content)));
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
