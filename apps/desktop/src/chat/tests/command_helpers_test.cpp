#include "chat/profile_drafting.h"
#include "chat/thread_views.h"
#include "chat/workspaces.h"
#include "turn_fixture.h"

namespace tavix::chat {
namespace {

using test::ScriptedReply;
using ProfileDrafting = TurnFixture;

TEST_F(ProfileDrafting, TakesAValidProfileAndGivesUpOnAnythingElse) {
  const auto draft = [&] { return resolve_bot_model(*store, models, " ", {.role = "Writer"}); };
  const auto profile = generate_professional_profile("Poet", "", clock.now());
  const auto hold = std::make_shared<test::Hold>();
  model.enqueue(ScriptedReply::saying(json::write(profile)));
  model.enqueue(ScriptedReply::saying("I would rather not."));
  model.enqueue({.chunks = {json::write(profile)}, .hold = hold});

  EXPECT_EQ(draft(), profile);
  EXPECT_EQ(model.requests().at(0)["messages"].at(1)["content"], R"({"duties":"","role":"Writer"})");
  EXPECT_EQ(draft(), std::nullopt);
  ASSERT_TRUE(workers.wait_until_idle(test::patience));

  auto slow = std::async(std::launch::async, draft);
  hold->wait_until_reached();
  clock.wait_for_sleepers();
  clock.advance(15s);
  EXPECT_EQ(slow.get(), std::nullopt);
}

TEST(WorkspaceListing, StopsAtItsDepthAndFollowsNoLink) {
  const test::TempFolder folder;
  EXPECT_THAT(must(list_workspace_files(folder / "missing")), IsEmpty());

  for (const auto* name : {"z", "a/b/c/listed", "a/b/c/d/too deep"}) test::write_file(folder / name, "");
  std::filesystem::create_directory_symlink("/", folder / "link");
  EXPECT_THAT(must(list_workspace_files(folder.path())), ElementsAre("a/b/c/listed", "link", "z"));
}

TEST(ThreadViews, TheTranscriptQuotesActivityLines) {
  const Message messages[] = {
      {.content = "Hi"},
      {.role = MessageRole::Assistant, .content = "Ran look", .kind = MessageKind::Tool},
      {.role = MessageRole::Assistant, .content = "Seen"}};
  EXPECT_EQ(render_thread_transcript({}, messages),
            "# Thread\n\n**You:** Hi\n\n> Ran look\n**Assistant:** Seen\n\n");
}

TEST(ThreadViews, TheListTellsHowEachThreadStands) {
  const Thread threads[] = {{.id = "a"}, {.id = "b"}, {.id = "c", .title = "Hi"}, {.id = "d"}};
  const std::string running[] = {"a"};
  using enum ThreadOutcome;

  std::vector<std::string> states;
  for (const auto& item :
       thread_items_json(threads, running, {{"a", Failed}, {"b", Cancelled}, {"c", None}})) {
    states.push_back(item.state);
  }
  EXPECT_THAT(states, ElementsAre("running", "cancelled", "interrupted", "new"));
}

}  // namespace
}  // namespace tavix::chat
