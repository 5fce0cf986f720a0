/*
 * Checks how the default application for one link type is written into a mimeapps.list, first as
 * plain text and then on disk. The text cases give a list and the exact list expected back, so a
 * lost comment, a moved line or a changed line ending fails the comparison. The disk test goes
 * through the same edit with a real file, and looks at its mode, at a symbolic link in its place,
 * and at a link whose target is missing.
 */
#include "system/mime_defaults.h"

#include <sys/stat.h>

#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::system {
namespace {

using test::must;

constexpr std::string_view type = "x-scheme-handler/tvix";
constexpr std::string_view ours = "x-scheme-handler/tvix=tavix.links.desktop";

// Each case pairs a list with the whole text expected from it. Between them they cover an empty
// list, an entry to add, an entry to replace where it stands, a last line without a line end, and
// a missing group, which is appended after a blank line.
TEST(MimeDefaults, ChangesOnlyTheOneEntry) {
  const struct {
    std::string list;
    std::string changed;
  } cases[] = {
      {"", fmt::format("[Default Applications]\n{}\n", ours)},
      // As a person keeps it: the entry joins its group, before the blank line that ends it.
      {"# my settings\n[Default Applications]\ntext/html=firefox.desktop\n\n[Added Associations]\n"
       "text/html=firefox.desktop;\n\n[Removed Associations]\nimage/png=gimp.desktop;\n",
       fmt::format("# my settings\n[Default Applications]\ntext/html=firefox.desktop\n{}\n\n"
                   "[Added Associations]\ntext/html=firefox.desktop;\n\n[Removed Associations]\n"
                   "image/png=gimp.desktop;\n",
                   ours)},
      {"[Default Applications]\n# mine\nx-scheme-handler/tvix = old.desktop;\ntext/html=firefox.desktop\n",
       fmt::format("[Default Applications]\n# mine\n{}\ntext/html=firefox.desktop\n", ours)},
      {"[Default Applications]\nx-scheme-handler/https=browser.desktop",
       fmt::format("[Default Applications]\nx-scheme-handler/https=browser.desktop\n{}\n", ours)},
      // Only the group of defaults counts, and nor does a comment or a longer name.
      {"[Added Associations]\nx-scheme-handler/tvix=old.desktop;\n#x-scheme-handler/tvix=old.desktop\n"
       "x-scheme-handler/tvixx=other.desktop\n",
       fmt::format(
           "[Added Associations]\nx-scheme-handler/tvix=old.desktop;\n#x-scheme-handler/tvix=old.desktop\n"
           "x-scheme-handler/tvixx=other.desktop\n\n[Default Applications]\n{}\n",
           ours)},
      // A file of CRLF lines gets CRLF lines.
      {"[Default Applications]\r\ntext/html=firefox.desktop\r\n\r\n[Added Associations]\r\n",
       fmt::format(
           "[Default Applications]\r\ntext/html=firefox.desktop\r\n{}\r\n\r\n[Added Associations]\r\n",
           ours)},
      {"[Default Applications]\r\ntext/html=firefox.desktop",
       fmt::format("[Default Applications]\r\ntext/html=firefox.desktop\r\n{}\r\n", ours)},
      {"[Default Applications]\r\nx-scheme-handler/tvix=old.desktop\r\n# mine\r\n",
       fmt::format("[Default Applications]\r\n{}\r\n# mine\r\n", ours)},
      {"# mine\r\n[Added Associations]\r\ntext/html=firefox.desktop;",
       fmt::format("# mine\r\n[Added Associations]\r\ntext/html=firefox.desktop;\r\n\r\n"
                   "[Default Applications]\r\n{}\r\n",
                   ours)},
  };
  for (const auto& [list, changed] : cases) {
    EXPECT_EQ(with_default_application(list, type, "tavix.links.desktop"), changed) << list;
    // The result is fed back in and must come out unchanged, so setting the default again adds
    // neither a second entry nor another line end.
    EXPECT_EQ(with_default_application(changed, type, "tavix.links.desktop"), changed) << changed;
  }
}

// Masks off the file type bits that st_mode also carries, leaving the permissions with setuid,
// setgid and sticky. stat follows links, so a link would give the mode of its target.
unsigned mode_of(const os::Path& file) {
  struct stat status{};
  EXPECT_EQ(stat(file.c_str(), &status), 0);
  return status.st_mode & 07777;
}

TEST(MimeDefaults, KeepsTheFileItsModeAndItsPlace) {
  const test::TempFolder folder;
  const auto list = folder / "config/mimeapps.list";
  // Nothing has created the config folder yet, so this call has to make it as well as the file.
  must(set_default_application(list, type, "tavix.links.desktop"));
  EXPECT_EQ(mode_of(list), 0644U);
  EXPECT_EQ(must(os::read_file(list, 1000)), fmt::format("[Default Applications]\n{}\n", ours));

  // Kept elsewhere, as dotfiles often are, and readable by the group.
  const auto kept = folder / "dotfiles/mimeapps.list";
  must(os::create_private_folders(kept.parent_path()));
  must(os::overwrite_file(kept, "# mine\n[Default Applications]\n"));
  // Set explicitly, because chmod is not narrowed by the umask. 0664 also differs from the 0644 of
  // a new file, so a file that was recreated with the default mode would show.
  ASSERT_EQ(chmod(kept.c_str(), 0664), 0);
  // The name must be free, since create_symlink fails on an existing one.
  std::filesystem::remove(list);
  std::filesystem::create_symlink(kept, list);
  must(set_default_application(list, type, "tavix.links.desktop"));
  // Replacing the file by renaming a new one over `list` would turn the link into a plain file and
  // leave the kept file stale.
  EXPECT_TRUE(std::filesystem::is_symlink(list));
  EXPECT_EQ(mode_of(kept), 0664U);
  EXPECT_EQ(must(os::read_file(list, 1000)), fmt::format("# mine\n[Default Applications]\n{}\n", ours));

  // A link to a file that is not there yet stays a link, and says so.
  const auto missing = folder / "dotfiles/not-yet.list";
  std::filesystem::remove(list);
  std::filesystem::create_symlink(missing, list);
  const auto refused = set_default_application(list, type, "tavix.links.desktop");
  // Stops the test here on an unexpected success, as the next check reads the error.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            fmt::format("{} is a link to {}, which does not exist", list.string(), missing.string()));
  EXPECT_EQ(std::filesystem::read_symlink(list), missing);
  // The refusal must come before anything is written: the link still names the same target and the
  // target was not created.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace tavix::system
