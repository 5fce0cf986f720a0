/*
 * Runs WorkspaceFiles on a real folder tree with a workspace, grants beside and inside it, and
 * files outside both. Access depends on where a path leads and, for a file with several hard
 * links, on where its other names lie. Each test lays out its links first, opens the files through
 * open with the grants and limits it needs, then compares results and error texts. Where a refusal
 * must leave no trace, everything() is taken before and after.
 */
#include <span>
#include <thread>
#include <tuple>

#include <sys/stat.h>

#include <tavix/core/workspace_files.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::core {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::StartsWith;

// ws2 begins with the same letters as ws, so a check that compared paths as plain text would let
// ws2/secret through. shared and docs lie outside the workspace and are reachable only in tests
// that grant them.
class Workspace : public testing::Test {
 protected:
  Workspace() {
    for (const auto* file : {"ws/notes.txt", "ws/sub/a", "ws/locked/a", "ws/locked/open/a", "ws2/secret",
                             "shared/a", "shared/locked/a", "docs/a"}) {
      test::write_file(home_ / file, "original");
    }
  }

  WorkspaceFiles open(const std::vector<SandboxGrant>& grants = {}, FileLimits limits = {}) const {
    return must(WorkspaceFiles::create(home_ / "ws", limits)).with_grants(grants);
  }

  std::string absolute(const char* path) const { return home_ / path; }

  // Every entry below the test's folder, with the content of the files.
  std::map<fs::path, std::string> everything() const {
    std::map<fs::path, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(home_.path())) {
      // The status of the link itself is asked for, so links and pipes are listed without being
      // opened. Reading a pipe that has no writer would block the test.
      entries[entry] = is_regular_file(entry.symlink_status()) ? test::read_file(entry) : "";
    }
    return entries;
  }

  test::TempFolder home_;
};

TEST_F(Workspace, NeedsAFolder) {
  EXPECT_EQ(error_of(WorkspaceFiles::create(home_ / "ws/notes.txt")),
            "filesystem error: workspace root is not a directory");
  EXPECT_THAT(error_of(WorkspaceFiles::create(home_ / "none")), StartsWith("filesystem error: No such file"));
}

TEST_F(Workspace, ReadsWritesAndListsWithinItself) {
  // Leads to a file inside the workspace, so the write through it is allowed and changes sub/a, as
  // the read by absolute path below shows.
  fs::create_symlink("sub/a", home_ / "ws/link");
  // A new file would not normally get this mode, so finding it again after the write shows that
  // overwriting keeps the permissions.
  fs::permissions(home_ / "ws/notes.txt", fs::perms::owner_all);
  test::write_file(home_ / "ws/bad\xFF", "");
  const auto files = open();

  // Content is raw bytes: the NUL does not end it, the invalid UTF-8 is kept, and the result
  // counts all three bytes.
  EXPECT_EQ(must(files.write_file("notes.txt", "a\0\xFF"s)), 3u);
  must(files.write_file("Z.txt", ""));
  must(files.write_file("link", "through"));

  EXPECT_EQ(must(files.read_file("sub/../notes.txt")), "a\0\xFF"s);
  EXPECT_EQ(fs::status(home_ / "ws/notes.txt").permissions(), fs::perms::owner_all);
  EXPECT_EQ(must(files.read_file(absolute("ws/sub/a"))), "through");
  // Names come in byte order, with capitals before small letters, and the invalid byte in a name
  // is shown as U+FFFD.
  EXPECT_THAT(must(files.list_dir("")),
              ElementsAre("Z.txt", "bad\uFFFD", "link", "locked", "notes.txt", "sub"));
  EXPECT_EQ(error_of(files.list_dir("notes.txt")), "filesystem error: path is not a directory");
}

TEST_F(Workspace, NoPathLeadsOutside) {
  fs::create_symlink("../ws2/secret", home_ / "ws/to-file");
  fs::create_symlink("to-file", home_ / "ws/to-link");
  fs::create_symlink("../ws2", home_ / "ws/to-folder");
  fs::create_symlink("../shared/a", home_ / "ws/to-grant");
  // shared is writable by grant, yet ../shared/a and the link to-grant are refused: neither a
  // relative path nor a link in the workspace may lead into a grant.
  const auto files = open({{home_ / "shared", true}});
  const auto before = everything();

  for (const auto& path : {"../ws2/secret"s, "sub/../../ws2/secret"s, absolute("ws2/secret"),
                           absolute("ws/../ws2/secret"), "to-file"s, absolute("ws/to-file"), "to-link"s,
                           "to-folder/secret"s, "../shared/a"s, "to-grant"s, "to-folder"s, "/"s}) {
    const auto refusal = "path escapes workspace: " + path;
    EXPECT_EQ(error_of(files.read_file(path)), refusal);
    EXPECT_EQ(error_of(files.write_file(path, "x")), refusal);
    EXPECT_EQ(error_of(files.list_dir(path)), refusal);
  }
  // The snapshot was taken after the links were made, so a refused write that still created or
  // changed a file shows up here.
  EXPECT_EQ(everything(), before);
}

// Another name shares the content. A file whose names all lie in the roots reads and writes as any other,
// one with a name elsewhere does neither, and one with a name in a read-only grant is not written.
TEST_F(Workspace, AHardLinkIsItsOwnWhenAllItsNamesAre) {
  test::write_file(home_ / "ws2/other", "original");
  test::write_file(home_ / "ws2/third", "original");
  // The first name in each row exists already and the others become hard links to it, so a write
  // through one name shows in all of them.
  const std::vector<std::vector<const char*>> names = {
      {"ws/notes.txt", "ws/b.txt"},
      {"shared/a", "shared/copy/a"},
      {"ws/sub/a", "shared/from-ws"},
      {"docs/a", "ws/from-docs"},
      {"ws2/secret", "ws/to-file", "shared/to-file"},
      // The grant lies in the workspace, and its name counts once.
      {"ws2/other", "ws/locked/open/other"},
      {"ws2/third", "ws/third"},
  };
  for (const auto& file : names) {
    for (const auto* name : std::span(file).subspan(1)) {
      fs::create_directories((home_ / name).parent_path());
      fs::create_hard_link(home_ / file.front(), home_ / name);
    }
  }
  fs::create_symlink("b.txt", home_ / "ws/to-b");
  fs::create_symlink("to-file", home_ / "ws/to-link");
  // A folder reached through a link is not searched, so ws/via/third is no name of ws/third.
  fs::create_symlink("../ws2", home_ / "ws/via");
  // ws, shared and ws/locked/open may be written, docs only read, and ws2 is no root at all. Any
  // file with a name in ws2 is therefore refused for reading too, whichever name is used.
  const auto files =
      open({{home_ / "shared", true}, {home_ / "docs", false}, {home_ / "ws/locked/open", true}});

  const auto outside = "hard link to a file outside the workspace: "s;
  const auto read_only = "hard link to a file in a read-only grant: "s;
  const std::tuple<std::string, std::string, std::string> cases[] = {
      // path, what reading it gives, and what writing it does
      {"b.txt", "original", ""},
      {"to-b", "changed by b.txt", ""},
      {absolute("shared/copy/a"), "original", ""},
      {absolute("ws/sub/a"), "original", ""},
      {"from-docs", "original", read_only},
      {"to-file", outside, outside},
      {absolute("ws/to-file"), outside, outside},
      {absolute("shared/to-file"), outside, outside},
      {"to-link", outside, outside},
      {"locked/open/other", outside, outside},
      {"third", outside, outside},
  };
  // The order of the cases matters, since each write changes what later names read: b.txt is still
  // original when it is read, and to-b then finds "changed by b.txt".
  for (const auto& [path, read, write] : cases) {
    const auto content = files.read_file(path);
    EXPECT_EQ(content ? *content : content.error().message(), read == outside ? outside + path : read)
        << path;
    const auto written = files.write_file(path, "changed by " + path);
    // The table holds refusals without the path, which is added here, and an empty text stands for
    // a write that succeeds.
    EXPECT_EQ(written ? "" : written.error().message(), write.empty() ? "" : write + path) << path;
  }
  // Read through names that were not written to, which shows that writes go into the shared file
  // and do not put a new one in its place.
  EXPECT_EQ(test::read_file(home_ / "ws/notes.txt"), "changed by to-b");
  EXPECT_EQ(test::read_file(home_ / "shared/a"), "changed by " + absolute("shared/copy/a"));
  EXPECT_EQ(test::read_file(home_ / "shared/from-ws"), "changed by " + absolute("ws/sub/a"));
  for (const auto* kept : {"docs/a", "ws2/secret", "ws2/other", "ws2/third"}) {
    EXPECT_EQ(test::read_file(home_ / kept), "original") << kept;
  }
}

// Where the names could not all be looked for, the file is refused as if one lay outside.
TEST_F(Workspace, AHardLinkWhoseNamesAreNotAllFoundIsRefused) {
  fs::create_hard_link(home_ / "ws/notes.txt", home_ / "ws/sub/b.txt");
  // The file has two names and the search may look at a single entry, so it cannot account for
  // both.
  const auto files = open({}, {.max_searched_entries = 1});

  const auto refusal = "hard link to a file that may lie outside the workspace: sub/b.txt";
  EXPECT_EQ(error_of(files.read_file("sub/b.txt")), refusal);
  EXPECT_EQ(error_of(files.write_file("sub/b.txt", "x")), refusal);
  // With the default limit the same file reads, so the refusal came from the limit alone.
  EXPECT_EQ(must(open().read_file("sub/b.txt")), "original");
}

// A name made and removed again while the names are looked for cannot stand in for one outside.
TEST_F(Workspace, ANameMadeWhileTheNamesAreCountedLetsNothingOut) {
  // The file has two names, one of them outside. While extra exists there are three, two of them
  // in the workspace; a search that finds those two and compares them with a link count of two,
  // taken when extra was absent, would wrongly conclude that none lies outside.
  fs::create_hard_link(home_ / "ws2/secret", home_ / "ws/to-file");
  const auto files = open();
  // Declared after files and destroyed first, so it has stopped and joined before the temporary
  // folder is removed.
  std::jthread linker([&](const std::stop_token& stopping) {
    while (!stopping.stop_requested()) {
      // With an error code these calls do not throw, and an exception leaving the thread would end
      // the whole test program.
      std::error_code ignored;
      fs::create_hard_link(home_ / "ws/to-file", home_ / "ws/sub/extra", ignored);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      fs::remove(home_ / "ws/sub/extra", ignored);
      // Long enough for a read to find the file settled and count its names.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });

  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  int reads = 0;
  for (; std::chrono::steady_clock::now() < until; ++reads) {
    ASSERT_FALSE(files.read_file("to-file")) << reads;
  }
  // Guards against a pass in which the loop never made a read.
  EXPECT_GT(reads, 0);
}

TEST_F(Workspace, WhatIsNoFileIsRefusedWithoutWaitingOrChangingAnything) {
  // The target does not exist, so a write that followed the link would create ws2/new outside the
  // workspace.
  fs::create_symlink("../ws2/new", home_ / "ws/dangling");
  fs::create_symlink("loop", home_ / "ws/loop");
  // Opening a pipe normally waits for the other end, which never comes here, so a call that did
  // not refuse it would hang.
  ASSERT_EQ(mkfifo((home_ / "ws/fifo").c_str(), 0600), 0);
  const auto files = open();
  const auto before = everything();

  // A system call ends a path at the NUL, so "notes.txt\0.png" would open notes.txt although the
  // text ends in .png. Such paths are refused whole and not cut.
  const std::pair<std::string, const char*> cases[] = {
      {"dangling", "path escapes workspace: dangling"},
      {"loop", "path escapes workspace: loop"},
      {"fifo", "filesystem error: "},
      {"sub", "filesystem error: Is a directory"},
      {"new/file", "filesystem error: No such file"},
      {"notes.txt\0.png"s, "filesystem error: the path contains a NUL byte"},
      {"..\0/ws2/secret"s, "filesystem error: the path contains a NUL byte"},
      {"", "invalid tool arguments: path must name a file"},
      {"..", "invalid tool arguments: path must name a file"},
      {"sub/", "invalid tool arguments: path must name a file"},
  };
  for (const auto& [path, write_error] : cases) {
    EXPECT_THAT(error_of(files.write_file(path, "x")), StartsWith(write_error)) << path;
    EXPECT_FALSE(files.read_file(path)) << path;
  }
  EXPECT_EQ(everything(), before);
}

TEST_F(Workspace, TheDeepestRootDecidesWhatMayBeWritten) {
  fs::create_symlink("locked/a", home_ / "ws/to-locked");
  fs::create_symlink("docs", home_ / "docs-link");
  // Roots inside one another are listed in mixed order, so the result cannot rest on their
  // position. locked/a falls under the read-only ws/locked, while locked/open/a falls under the
  // writable root below it. docs is given twice, read-only through a link and writable by name,
  // and stays read-only. notes.txt stays writable although ws is also listed as a read-only grant.
  const auto files = open({{home_ / "ws/locked/open", true},
                           {home_.path(), false},
                           {home_ / "ws", false},
                           {home_ / "ws/locked", false},
                           {home_ / "shared", true},
                           {home_ / "shared/locked", false},
                           {home_ / "docs-link", false},
                           {home_ / "docs", true},
                           {home_ / "none", true}});

  for (const auto& path : {"locked/a"s, absolute("ws/locked/a"), "to-locked"s, absolute("shared/locked/a"),
                           absolute("docs/a"), absolute("ws2/secret")}) {
    EXPECT_EQ(error_of(files.write_file(path, "x")), "read-only grant: " + path);
    EXPECT_EQ(must(files.read_file(path)), "original");
  }
  // shared/new does not exist yet: a writable root also allows new files.
  for (const auto& path : {"notes.txt"s, "locked/open/a"s, absolute("shared/new")}) {
    EXPECT_TRUE(files.write_file(path, "x")) << path;
  }
}

TEST_F(Workspace, LimitsAllowTheirOwnSizeAndNoMore) {
  // The two limits are independent and each includes its own value, so the four bytes of "1234"
  // can be written but not read back.
  const auto files = open({}, {.max_read_bytes = 3, .max_write_bytes = 4});

  must(files.write_file("three", "123"));
  must(files.write_file("four", "1234"));
  EXPECT_EQ(error_of(files.write_file("five", "12345")), "file exceeds limit: 5 bytes");
  // A write that is too large must not leave even an empty file behind.
  EXPECT_FALSE(exists(home_ / "ws/five"));
  EXPECT_EQ(must(files.read_file("three")), "123");
  EXPECT_EQ(error_of(files.read_file("four")), "file exceeds limit: 4 bytes");
}

}  // namespace
}  // namespace tavix::core
