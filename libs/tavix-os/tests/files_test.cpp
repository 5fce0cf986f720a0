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
    const ScopeExit restore([&] { setrlimit(RLIMIT_FSIZE, &previous); });
    const rlimit tiny{10, previous.rlim_max};
    // NOLINTNEXTLINE(cert-err33-c): SIGXFSZ can always be ignored.
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tiny);
    EXPECT_FALSE(replace_file(folder / "file", std::string(100, 'x')));
  }
  EXPECT_EQ(test::read_file(folder / "file"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 1);
}

TEST(Files, ReadsOnlyBoundedRegularFiles) {
  const test::TempFolder folder;
  test::write_file(folder / "file", "12345");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_symlink("file", folder / "link");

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

}  // namespace
}  // namespace tavix::os
