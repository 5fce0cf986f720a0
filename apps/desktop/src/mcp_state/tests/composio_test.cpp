/*
 * Checks which app names composio_apps_in() draws from recorded tool calls: lower-case, sorted and
 * without duplicates.
 */
#include "mcp_state/composio.h"

#include <tavix/testing/testing.h>

namespace tavix {
namespace {

std::string call_on(std::string_view server, std::string_view arguments,
                    std::string_view tool = "mcp.call_tool") {
  return fmt::format(R"({{"tool":"{}","arguments":{{"serverId":"{}","arguments":{}}}}})", tool, server,
                     arguments);
}

TEST(ComposioApps, ComeFromToolkitsAndToolNames) {
  // "GOOGLE2_DRIVE" gives "google2", and both spellings of Gmail give one entry. The rejected
  // slugs, servers and tools mostly say JIRA, so accepting one would add "jira".
  const auto apps = composio_apps_in({
      call_on("composio", R"({"toolkits": ["Slack", 1, "GMAIL"]})"),
      call_on("composio", R"({"tools": [{"slug": "GOOGLE2_DRIVE"}, "GMAIL_SEND", "COMPOSIO_SEARCH_TOOLS"]})"),
      call_on("composio", R"(["Jira_SEND", "A_SEND", "JIRA_send", "JIRA", "JIRA_"])"),
      call_on("other", R"("JIRA_SEND")"),
      call_on("composio", R"("JIRA_SEND")", "mcp.list_tools"),
      "not JSON",
  });
  EXPECT_THAT(apps, testing::ElementsAre("gmail", "google2", "slack"));
}

}  // namespace
}  // namespace tavix
