/*
 * Installs real tar.gz archives into a temporary folder and compares its complete contents before
 * and after. Failing packages must leave the folder exactly as it was, and the good one must then
 * succeed in the same folder.
 */
#include "updates/package.h"

#include <map>

#include <tavix/os/process.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::updates {
namespace {

using Files = std::map<std::string, std::string>;

std::string package_of(const Files& files) {
  const test::TempFolder folder;
  for (const auto& [name, content] : files) test::write_file(folder / "tavix" / name, content);
  return test::must(
             os::run({.program = "tar", .arguments = {"-cz", "tavix"}, .working_folder = folder.path()}))
      .output;
}

// Lists every name, hidden ones included, so a forgotten staged file or ".companion.old" would
// make the comparison fail.
Files files_in(const test::TempFolder& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    files[entry.path().filename()] = entry.is_directory() ? "(folder)" : test::read_file(entry);
  return files;
}

TEST(Package, IsInstalledWholeOrNotAtAll) {
  const test::TempFolder folder;
  test::write_file(folder / "companion", "old");
  // A folder in its place makes the last step fail, after the other files have been replaced.
  create_directory(folder / "tavix-desktop");
  const auto before = files_in(folder);
  const auto whole = package_of(
      {{"bin/tavix-desktop", "new"}, {"bin/companion", "new"}, {"bin/added", "new"}, {"share/icon", "new"}});

  // In turn: a sound package blocked by the folder, an archive cut in half, bytes that are no
  // archive, one without the main program, and one with a file in a subfolder.
  for (const auto& package : {whole, whole.substr(0, whole.size() / 2), std::string("no archive"),
                              package_of({{"bin/companion", "new"}}),
                              package_of({{"bin/tavix-desktop", "new"}, {"bin/below/file", "new"}})}) {
    EXPECT_FALSE(install_package(package, folder.path()));
    EXPECT_EQ(files_in(folder), before);
  }

  remove(folder / "tavix-desktop");
  test::must(install_package(whole, folder.path()));
  // share/icon is absent because only the bin folder is installed, and no second name of the old
  // companion remains.
  EXPECT_EQ(files_in(folder), (Files{{"added", "new"}, {"companion", "new"}, {"tavix-desktop", "new"}}));
}

}  // namespace
}  // namespace tavix::updates
