/*
 * Registers the link scheme against a temporary home and checks what that leaves on disk: the
 * person's list of default applications with one line added and its mode kept, and a desktop entry
 * of our own.
 */
#include "shell/deep_links.h"

#include <cstdlib>

#include <sys/stat.h>

#include <tavix/os/environment.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::shell {
namespace {

using test::must;

TEST(LinkScheme, TakesOnlyItsOwnLineOfThePersonsList) {
  const test::TempFolder folder;
  // Read once by the desktop's library, which this program has not used yet.
  setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);      // NOLINT(concurrency-mt-unsafe): one thread
  // Both variables must be set before the first registration, or it would work on the real folders
  // of whoever runs the test.
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);  // NOLINT(concurrency-mt-unsafe): one thread
  const auto list = folder / "config/mimeapps.list";
  must(os::create_private_folders(list.parent_path()));
  must(os::overwrite_file(list,
                          "# my settings\n[Default Applications]\ntext/html=firefox.desktop\n\n"
                          "[Added Associations]\ntext/html=firefox.desktop;\n\n"
                          "[Removed Associations]\nimage/png=gimp.desktop;\n"));
  // The mode is set outright, so that the check at the end does not depend on the mask or on how
  // the file was made.
  ASSERT_EQ(chmod(list.c_str(), 0644), 0);

  // The desktop refuses an entry whose program is missing.
  must(register_link_scheme(must(os::own_executable())));
  // The new line joins the end of its group, before the blank line, and everything else comes back
  // byte for byte.
  EXPECT_EQ(must(os::read_file(list, 10000)),
            "# my settings\n[Default Applications]\ntext/html=firefox.desktop\n"
            "x-scheme-handler/tvix=com.tavix.desktop.links.desktop\n\n"
            "[Added Associations]\ntext/html=firefox.desktop;\n\n"
            "[Removed Associations]\nimage/png=gimp.desktop;\n");
  struct stat status{};
  ASSERT_EQ(stat(list.c_str(), &status), 0);
  // The mask drops the file type bits, which st_mode also holds.
  EXPECT_EQ(status.st_mode & 07777, 0644U);
  EXPECT_TRUE(std::filesystem::exists(folder / "data/applications/com.tavix.desktop.links.desktop"));
}

}  // namespace
}  // namespace tavix::shell
