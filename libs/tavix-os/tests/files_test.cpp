/*
 * Runs the private-file functions against real temporary folders and checks permissions, error
 * kinds and what stays on disk. Replacement and staging are tested from both ends: a write that
 * fails part-way must clean up after itself, and the sweep must remove what a process that died
 * could not. Each test has its own folder, but the resource limit and signal handling it changes
 * belong to the whole process.
 */
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

#include <tavix/base/scope_exit.h>
#include <tavix/os/files.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::os {
namespace {

namespace fs = std::filesystem;
using test::must;

TEST(Files, WhatIsCreatedIsPrivate) {
  const test::TempFolder folder;
  must(create_private_folders(folder / "a/b"));
  must(replace_file(folder / "a/b/file", "one"));
  must(replace_file(folder / "a/b/file", "two"));
  // The limit of 3 is exactly the size of "two", so a file as long as its limit is still read.
  EXPECT_EQ(must(read_file(folder / "a/b/file", 3)), "two");
  EXPECT_EQ(fs::status(folder / "a").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder / "a/b/file").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(create_private_folders(folder / "a/b/file"));
}

TEST(Files, AFailedReplacementKeepsTheOldContentAndLeavesNothing) {
  const test::TempFolder folder;
  must(replace_file(folder / "file", "old"));
  {
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    // Restores the limit at the end of the block, before the checks below and on every way out, as
    // later tests in this process write files too.
    const ScopeExit restore([&] { setrlimit(RLIMIT_FSIZE, &previous); });
    // Only the soft limit drops to 10 bytes; keeping the hard one lets an unprivileged process
    // raise it again. With SIGXFSZ ignored, writing the 100 bytes fails with an error instead of
    // ending the test program.
    const rlimit tiny{10, previous.rlim_max};
    // NOLINTNEXTLINE(cert-err33-c): SIGXFSZ can always be ignored.
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tiny);
    EXPECT_FALSE(replace_file(folder / "file", std::string(100, 'x')));
  }
  EXPECT_EQ(test::read_file(folder / "file"), "old");
  // The one entry is the file itself, so no staging file stayed beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

TEST(Files, ReadsOnlyBoundedRegularFiles) {
  const test::TempFolder folder;
  test::write_file(folder / "file", "12345");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_symlink("file", folder / "link");

  // Read with a limit of 4, so the 5 bytes of "file" are one too many. The explicit length of 6
  // keeps the null byte in the last name, which a C string would cut to "file".
  const std::pair<std::string, std::errc> cases[] = {
      {"file", std::errc::file_too_large},
      {"missing", std::errc::no_such_file_or_directory},
      {"fifo", std::errc::invalid_argument},
      {".", std::errc::is_a_directory},
      {"link", std::errc::too_many_symbolic_link_levels},
      {std::string("file\0x", 6), std::errc::invalid_argument},
  };
  for (const auto& [name, kind] : cases) {
    const auto content = read_file(folder / name, 4, Links::Refuse);
    ASSERT_FALSE(content) << name;
    EXPECT_EQ(content.error().kind(), kind) << name;
  }
  EXPECT_EQ(must(read_file(folder / "link", 5)), "12345");
}

// What a process that ended half-way through left beside each destination, and nothing else, goes at the
// next sweep; a folder that is skipped or only reached through a link keeps its own.
TEST(Files, LeftoverStagingIsRecognisedAndRemoved) {
  const test::TempFolder folder;
  std::vector<fs::path> left;
  for (const auto* destination : {"memory.json", "a/.window-state.json", "a/b/model.bin", "skipped/c"}) {
    must(create_private_folders((folder / destination).parent_path()));
    {
      auto staged = must(StagedFile::create(folder / destination));
      must(staged.write("forgotten"));
      left.push_back(staged.staging_path());
      // The second hard link keeps the content when the staged file removes its own name at the
      // end of this block; the rename then puts it back under that name.
      fs::create_hard_link(staged.staging_path(), folder / "kept");
    }
    // As if the process had ended before the file was dropped.
    fs::rename(folder / "kept", left.back());
    EXPECT_TRUE(is_staging_name(left.back().filename().native())) << left.back();
  }
  const auto long_name = std::string(200, 'n');
  EXPECT_TRUE(must(StagedFile::create(folder / long_name)).staging_path().filename().native().size() < 100);

  // Each name breaks the pattern in one way or more, such as another ending, capital digits, 15
  // digits instead of 16, or nothing between the first dots.
  const char* others[] = {".0123456789abcdef.tmp",      "notes.staged",
                          ".x.0123456789ABCDEF.staged", ".x.0123456789abcde.staged",
                          "..0123456789abcdef.staged",  ".x.0123456789abcdef.staged.md"};
  for (const auto* name : others) {
    EXPECT_FALSE(is_staging_name(name)) << name;
    test::write_file(folder / name, "theirs");
  }
  fs::create_directory_symlink(folder / "a", folder / "skipped/link");

  const fs::path skipped[] = {folder / "skipped"};
  // Four were left and the one under the skipped folder, index 3, stays, which makes 3.
  EXPECT_EQ(must(remove_leftover_staging(folder.path(), skipped)), 3U);
  for (std::size_t index = 0; index < left.size(); ++index)
    EXPECT_EQ(exists(left[index]), index == 3) << index;
  for (const auto* name : others) EXPECT_TRUE(exists(folder / name)) << name;
}

}  // namespace
}  // namespace tavix::os
