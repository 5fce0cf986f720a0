/*
 * Checks the installing and removing of department teams and the channels through which their
 * agents write to each other. Installing a team creates a bot for each empty role, and those bots'
 * ids then decide who leads whom and which channels an agent may use. The channel tests act as the
 * first member of the sales team, while a sender of nullopt stands for the person, shown as
 * "Manager". Messages are numbered in sequence, and both the repeat check and the paging rest on
 * those numbers.
 */
#include "chat_store/teams.h"

#include "chat_store/company_channels.h"
#include "chat_store/settings.h"
#include "chat_store/testing/store_fixture.h"

namespace tavix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::StartsWith;

using Teams = StoreFixture;

TEST_F(Teams, EveryDepartmentHasSixRolesAndOneLead) {
  const auto catalog = must(store->teams().team_catalog());
  ASSERT_EQ(catalog.size(), 5U);
  for (const auto& entry : catalog) {
    const auto members = must(store->teams().install_team(entry.id)).members;
    ASSERT_EQ(members.size(), 6U);
    // The first member is the lead and the last one stands for the rest of the team.
    EXPECT_EQ(must(store->teams().lead_of_bot(*members[5].bot_id)), members[0].bot_id);
    EXPECT_EQ(must(store->teams().team_of_bot(*members[5].bot_id)), entry.id);
  }
  EXPECT_EQ(count("team_members WHERE role_key IN ('lead', 'director')"), 5);
}

TEST_F(Teams, InstallingFillsOnlyTheEmptyRoles) {
  auto teams = store->teams();
  // Set before any bot exists, so that each new one gets a mailbox: the outsider and six sales
  // bots make the 7 counted below.
  must(store->settings().set_setting("corporate_mail_endpoint", "https://mail.test"));
  const auto outsider = must(store->bots().create_bot({.name = "Outsider"}));
  const auto first = must(teams.install_team("sales"));
  // Installing again returns the same ids and creates no bots.
  EXPECT_EQ(json::write(must(teams.install_team("sales"))), json::write(first));
  EXPECT_EQ(count("bots"), 7);
  EXPECT_EQ(count("bot_mailboxes WHERE state = 'provisioning'"), 7);

  // Deleting the lead's bot leaves its role empty, so the other members have no lead until the
  // team is installed again. That fills this one role with a new bot and keeps the others.
  must(store->bots().delete_bot(*first.members[0].bot_id));
  EXPECT_FALSE(must(teams.lead_of_bot(*first.members[1].bot_id)));
  const auto restored = must(teams.install_team("sales"));
  EXPECT_NE(restored.members[0].bot_id, first.members[0].bot_id);
  EXPECT_EQ(restored.members[1].bot_id, first.members[1].bot_id);

  // Removing a team also deletes its bots but touches no bot outside it.
  EXPECT_FALSE(must(teams.remove_team("sales")).members[0].bot_id);
  EXPECT_THAT(column("SELECT id FROM bots"), ElementsAre(outsider.id));
  EXPECT_EQ(error_of(teams.install_team("x")), "Unknown team");
  EXPECT_EQ(error_of(teams.remove_team("x")), "Unknown team");
}

TEST_F(Teams, InstalledTeamsAreCutToTheKnownBots) {
  const auto legal = must(store->teams().install_team("legal")).members;
  const auto sales = must(store->teams().install_team("sales")).members;
  must(store->teams().install_team("growth"));

  // The ids are given out of order on purpose. Sales comes first although legal was installed
  // first, members follow their roles, and growth is left out because none of its bots is known.
  const auto teams =
      must(store->teams().installed_teams({*legal[3].bot_id, *legal[0].bot_id, *sales[2].bot_id}));
  ASSERT_EQ(teams.size(), 2U);
  EXPECT_EQ(json::write(teams[0]),
            R"({"id":"sales","name":"Sales","members":[")" + *sales[2].bot_id + "\"]}");
  // Sales has a lead, but that bot is not among the given ids, so it is not named and the JSON has
  // no such field.
  EXPECT_FALSE(teams[0].lead);
  EXPECT_THAT(teams[1].members, ElementsAre(*legal[0].bot_id, *legal[3].bot_id));
  EXPECT_EQ(teams[1].lead, legal[0].bot_id);
}

class Company : public StoreFixture {
 protected:
  Result<json::Value> call(std::string_view tool, std::string_view arguments) {
    return company.company_channel_tool(agent, tool, parse_json(arguments));
  }

  // Members are initialised in this order after the base class, so the store must already be open
  // when the fixture's constructor ends.
  std::string agent = *must(store->teams().install_team("sales")).members[0].bot_id;
  CompanyChannels company = store->company();
};

TEST_F(Company, AnAgentReachesOnlyItsOwnChannels) {
  const std::string refusal = "You don't have access to this channel.";
  EXPECT_EQ(must(call("company.channels", "{}")).dump(), R"({"channels":["general","team:sales"]})");
  EXPECT_EQ(must(call("company.read", R"({"channel":"team:sales"})")).dump(),
            R"({"messages":[],"nextAfter":null})");
  EXPECT_EQ(error_of(call("company.read", R"({"channel":"team:legal"})")), refusal);
  EXPECT_EQ(error_of(call("company.send", R"({"channel":"team:legal","requestId":"1","body":"x"})")),
            refusal);
  // The field belongs to sending; a read refuses it instead of ignoring it.
  EXPECT_THAT(error_of(call("company.read", R"({"channel":"general","requestId":"1"})")),
              StartsWith("unknown field"));
  EXPECT_EQ(error_of(call("company.other", "{}")), "Unknown company channel tool.");
  // An empty id is not the same as nullopt: it does not pass for the person.
  EXPECT_EQ(error_of(company.send_company_message("", {"general", "1", "x"})),
            "Company channels require a registered agent.");
}

TEST_F(Company, ARepeatedRequestIsTheSameMessage) {
  const auto send = [&](std::string request, std::string body) {
    return company.send_company_message(agent, {"general", std::move(request), std::move(body)});
  };
  const auto sequence = must(send("1", "Hello"));
  // The body is trimmed before it is compared, so this counts as the same message and returns its
  // first number.
  EXPECT_EQ(must(send("1", " Hello ")), sequence);
  EXPECT_EQ(error_of(send("1", "Other")), "Message request ID already used for different content.");
  // One byte above the limit, as the request ID of 129 characters is below.
  EXPECT_EQ(error_of(send("2", std::string(2001, 'x'))), "Enter a message of up to 2000 bytes.");
  EXPECT_EQ(error_of(send(std::string(129, 'x'), "x")), "Enter a valid message request ID.");
  // Request IDs count per sender: the person's "1" does not clash with the agent's.
  must(company.send_company_message(std::nullopt, {"general", "1", "Welcome"}));

  const auto senders = [&](const std::string& first) {
    EXPECT_THAT(
        must(company.list_company_messages(std::nullopt, {"general"})),
        ElementsAre(Field(&CompanyMessage::sender, first), Field(&CompanyMessage::sender, "Manager")));
  };
  senders("Sales Director");
  // The message outlives its sender, and the name is looked up when listing, so the old message
  // changes to "Former agent".
  must(store->bots().delete_bot(agent));
  senders("Former agent");
}

TEST_F(Company, AnAgentReadsEightMessagesAtATime) {
  for (int index = 1; index <= 20; ++index) {
    must(company.send_company_message(agent, {"general", std::to_string(index), "x"}));
  }
  const auto page = [&](const std::string& after) {
    const auto answer = must(call("company.read", R"({"channel":"general","after":)" + after + "}"));
    // Gives the first number on the page and the position to continue from, as in "13..20".
    return answer["messages"].at(0)["sequence"].dump() + ".." + answer["nextAfter"].dump();
  };
  // Without a position the latest eight of the 20 messages are returned; with one, the eight that
  // follow it. A negative position starts at the beginning, and an empty page keeps the given
  // position so that the agent can go on asking from there.
  EXPECT_EQ(page("null"), "13..20");
  EXPECT_EQ(page("-3"), "1..8");
  EXPECT_EQ(page("16"), "17..20");
  EXPECT_EQ(page("20"), "null..20");
}

}  // namespace
}  // namespace tavix::test
