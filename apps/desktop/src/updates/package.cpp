#include "updates/package.h"

#include <array>
#include <list>

#include <archive.h>
#include <archive_entry.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/text.h>

#include "context/identity.h"

namespace tavix::updates {
namespace {

constexpr std::string_view programs_prefix = "tavix/bin/";
constexpr unsigned program_mode = 0755;
constexpr unsigned data_mode = 0644;

struct NewFile {
  os::Path destination;
  os::StagedFile content;
};

std::unexpected<Error> fail_archive(archive* reader) {
  const char* cause = archive_error_string(reader);
  return fail("the package is damaged: {}", cause != nullptr ? cause : "unknown cause");
}

Result<NewFile> stage_entry(archive* reader, archive_entry* entry, os::Path destination) {
  const bool is_program = (archive_entry_perm(entry) & S_IXUSR) != 0;
  auto content = TRY(os::StagedFile::create(destination, is_program ? program_mode : data_mode));
  std::array<char, 64 * 1024> buffer{};
  while (true) {
    const auto size = archive_read_data(reader, buffer.data(), buffer.size());
    if (size < 0) return fail_archive(reader);
    if (size == 0) return NewFile{std::move(destination), std::move(content)};
    TRY(content.write({buffer.data(), static_cast<std::size_t>(size)}));
  }
}

// Writes every file beside its destination. The main program ends the list.
Result<std::list<NewFile>> stage_package(std::string_view package, const os::Path& folder) {
  const CHandle<archive, archive_read_free> reader(archive_read_new());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_memory(reader.get(), package.data(), package.size()) != ARCHIVE_OK)
    return fail_archive(reader.get());

  std::list<NewFile> files;
  archive_entry* entry = nullptr;
  for (int state = 0; (state = archive_read_next_header(reader.get(), &entry)) != ARCHIVE_EOF;) {
    if (state != ARCHIVE_OK || archive_entry_pathname(entry) == nullptr) return fail_archive(reader.get());
    const auto name = text::strip_prefix(archive_entry_pathname(entry), programs_prefix).value_or("");
    if (name.empty()) continue;
    if (archive_entry_filetype(entry) != AE_IFREG || name.contains('/') || name.starts_with('.'))
      return fail("the package holds an unexpected entry");
    const auto place = name == context::main_program ? files.end() : files.begin();
    files.insert(place, TRY(stage_entry(reader.get(), entry, folder / name)));
  }
  if (files.empty() || files.back().destination.filename() != context::main_program)
    return fail("the package does not hold {}", context::main_program);
  return files;
}

// Keeps a second name for the file that is about to be replaced, and puts that file back unless told not to.
class Rollback {
 public:
  explicit Rollback(const os::Path& file)
      : file_(file), kept_(file.parent_path() / fmt::format(".{}.old", file.filename().string())) {}
  Rollback(const Rollback&) = delete;
  Rollback& operator=(const Rollback&) = delete;

  Result<> arm() {
    TRY(os::remove_file(kept_));
    std::error_code error;
    create_hard_link(file_, kept_, error);
    if (error && error != std::errc::no_such_file_or_directory) return os::fail_system(error);
    undo_ = error ? Undo::Remove : Undo::Restore;
    return {};
  }

  void dismiss() { undo_ = Undo::Nothing; }

  ~Rollback() {
    std::error_code ignored;
    if (undo_ == Undo::Restore) rename(kept_, file_, ignored);
    if (undo_ == Undo::Remove) remove(file_, ignored);
    remove(kept_, ignored);
  }

 private:
  enum class Undo { Nothing, Restore, Remove };

  os::Path file_;
  os::Path kept_;
  Undo undo_ = Undo::Nothing;
};

}  // namespace

Result<> install_package(std::string_view package, const os::Path& program_folder) {
  auto files = TRY(stage_package(package, program_folder));
  std::list<Rollback> rollbacks;
  for (auto& file : files) {
    TRY(rollbacks.emplace_back(file.destination).arm());
    TRY(file.content.commit());
  }
  for (auto& rollback : rollbacks) rollback.dismiss();
  return {};
}

}  // namespace tavix::updates
