/*
 * Installs a package in two stages. Every file is first written in full beside its destination, so
 * a damaged or unexpected archive fails before any installed file changes. Then the files are
 * moved into place one by one, each with a rollback armed beforehand, and the rollbacks are
 * dismissed only after the last move.
 */
#include "updates/package.h"

#include <list>

#include <tavix/archive/tar_reader.h>
#include <tavix/base/text.h>

#include "context/identity.h"

namespace tavix::updates {
namespace {

constexpr std::string_view programs_prefix = "tavix/bin/";
constexpr std::string_view damaged = "the package is damaged: ";
constexpr unsigned program_mode = 0755;
constexpr unsigned data_mode = 0644;

struct NewFile {
  os::Path destination;
  os::StagedFile content;
};

Result<NewFile> stage_entry(TarReader& reader, const TarEntry& entry, os::Path destination) {
  auto content = TRY(os::StagedFile::create(destination, entry.is_executable ? program_mode : data_mode));
  while (true) {
    const auto piece = TRY(reader.read_some().context(damaged));
    if (piece.empty()) return NewFile{std::move(destination), std::move(content)};
    TRY(content.write(piece));
  }
}

// Writes every file beside its destination. The main program ends the list.
Result<std::list<NewFile>> stage_package(std::string_view package, const os::Path& folder) {
  auto reader = TRY(TarReader::open(package).context(damaged));
  std::list<NewFile> files;
  while (const auto entry = TRY(reader.next().context(damaged))) {
    // Entries outside the prefix, and the entry of the folder itself, come out empty and are
    // skipped: "tavix/bin/companion" gives "companion", "tavix/share/icon" gives nothing.
    const auto name = text::strip_prefix(entry->path, programs_prefix).value_or("");
    if (name.empty()) continue;
    if (!entry->is_regular_file || name.contains('/') || name.starts_with('.'))
      return fail("the package holds an unexpected entry");
    // Others go to the front, so the main program stays last wherever the archive has it.
    const auto place = name == context::main_program ? files.end() : files.begin();
    files.insert(place, TRY(stage_entry(reader, *entry, folder / name)));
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
    // An interrupted installation may have left this name behind, and a hard link cannot be made
    // over an existing one.
    TRY(os::remove_file(kept_));
    std::error_code error;
    create_hard_link(file_, kept_, error);
    if (error && error != std::errc::no_such_file_or_directory) return os::fail_system(error);
    // With no earlier file there is nothing to restore, so undoing means removing the new one.
    undo_ = error ? Undo::Remove : Undo::Restore;
    return {};
  }

  void dismiss() { undo_ = Undo::Nothing; }

  ~Rollback() {
    std::error_code ignored;
    if (undo_ == Undo::Restore) rename(kept_, file_, ignored);
    if (undo_ == Undo::Remove) remove(file_, ignored);
    // Needed after a restore too: if the new file was never moved in, both names are links to the
    // same file, and rename then does nothing and leaves the second name.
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
  // A list, because a Rollback can be neither copied nor moved and must be built in place. Leaving
  // early by TRY destroys it, which undoes the files replaced so far.
  std::list<Rollback> rollbacks;
  for (auto& file : files) {
    TRY(rollbacks.emplace_back(file.destination).arm());
    TRY(file.content.commit());
  }
  for (auto& rollback : rollbacks) rollback.dismiss();
  return {};
}

}  // namespace tavix::updates
