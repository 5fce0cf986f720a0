/*
 * Checks that listed commands pass for the embedded page alone and that near misses fail even
 * there.
 */
#include "context/grant.h"

#include <tavix/testing/testing.h>

namespace tavix::context {
namespace {

TEST(Grant, AllowsWholeKeysAndOnlyToTheEmbeddedPage) {
  for (const auto* key : {"plugin:event|listen", "plugin:dialog|open", "plugin:window|toggle_maximize"}) {
    EXPECT_TRUE(check_grant(key, true)) << key;
    EXPECT_EQ(test::error_of(check_grant(key, false)), fmt::format("Command {} not allowed by ACL", key));
  }
  // "maximize" is only part of a listed name, and "open save" appears in the dialog list but as
  // two commands.
  for (const auto* key : {"plugin:window|set_title", "plugin:window|maximize", "plugin:notification|notify",
                          "plugin:dialog|open save", "plugin:dialog|", "plugin:dialog", "dialog|open"}) {
    EXPECT_FALSE(check_grant(key, true)) << key;
  }
}

}  // namespace
}  // namespace tavix::context
