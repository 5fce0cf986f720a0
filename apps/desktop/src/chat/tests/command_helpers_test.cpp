/*
 * Checks helpers of the chat commands: drafting a professional profile with a model, listing
 * workspace files, and showing threads as a transcript or as list items. The profile test runs on
 * the turn fixture, since it needs the scripted model and a clock it can move. The others call one
 * function on small made-up data and compare the result.
 */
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
  // The held reply is a valid profile, so only the time limit can explain an empty result in the
  // third draft.
  model.enqueue({.chunks = {json::write(profile)}, .hold = hold});

  EXPECT_EQ(draft(), profile);
  EXPECT_EQ(model.requests().at(0)["messages"].at(1)["content"], R"({"duties":"","role":"Writer"})");
  EXPECT_EQ(draft(), std::nullopt);
  // Work left from the first two drafts must be over, or one of its sleepers could be taken for
  // that of the slow draft.
  ASSERT_TRUE(workers.wait_until_idle(test::patience));

  auto slow = std::async(std::launch::async, draft);
  hold->wait_until_reached();
  // The clock may move only once the draft sleeps on it. Advanced earlier, the 15 seconds would
  // pass before the limit began to count.
  clock.wait_for_sleepers();
  clock.advance(15s);
  EXPECT_EQ(slow.get(), std::nullopt);
}

TEST(WorkspaceListing, StopsAtItsDepthAndFollowsNoLink) {
  const test::TempFolder folder;
  EXPECT_THAT(must(list_workspace_files(folder / "missing")), IsEmpty());

  for (const auto* name : {"z", "a/b/c/listed", "a/b/c/d/too deep"}) test::write_file(folder / name, "");
  // The link is listed under its own name. Following it would bring in the entries of the root
  // folder.
  std::filesystem::create_directory_symlink("/", folder / "link");
  EXPECT_THAT(must(list_workspace_files(folder.path())), ElementsAre("a/b/c/listed", "link", "z"));
}

// The count is looked at only on entering a folder, so one folder is always read to its end.
TEST(WorkspaceListing, ReadsNoFurtherFolderOnceItHasEnough) {
  const auto fill = [](const std::filesystem::path& folder, int count) {
    for (int file = 0; file < count; ++file) test::write_file(folder / std::to_string(file), "");
  };
  const test::TempFolder one_folder;
  fill(one_folder / "a", 320);
  EXPECT_THAT(must(list_workspace_files(one_folder.path())), testing::SizeIs(320));

  const test::TempFolder two_folders;
  fill(two_folders / "a", 300);
  fill(two_folders / "b", 300);
  const auto listed = must(list_workspace_files(two_folders.path()));
  ASSERT_THAT(listed, testing::SizeIs(300));
  // Which folder is read first is left open. In a sorted list, equal first letters at both ends
  // mean that all 300 files come from one folder.
  EXPECT_EQ(listed.front().front(), listed.back().front());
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
  // "a" runs again after a failure, and running wins. "c" has a title and an entry without an
  // outcome, so it counts as interrupted, while "d" has neither and is new.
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
