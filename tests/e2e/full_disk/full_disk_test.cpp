// The program on a disk that runs out of space: each write is stored whole or answered with an error, nothing
// acknowledged is lost once there is room again, and no database or state file is left damaged.
#include <filesystem>
#include <ranges>
#include <set>

#include <tavix/base/mutex.h>
#include <tavix/base/uuid.h>
#include <tavix/os/files.h>
#include <tavix/sql/database.h>
#include <tavix/testing/testing.h>

#include "chat_store/messages.h"
#include "chat_store/settings.h"
#include "own_disk.h"
#include "support/chat_driver.h"
#include "support/database_checks.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;

using json::Array;
using json::Object;
using test::ScriptedModel;
using test::ScriptedReply;
using testing::ElementsAre;

// Bytes left free in each round: none, a page, and room for some of the writes but not all.
constexpr std::uintmax_t left_free[] = {0, 4096, 64 * 1024, 256 * 1024, 1024 * 1024};
constexpr std::size_t note_size = 20 * 1024;
constexpr const char* note_name = "note.txt";

std::set<std::string> strings_of(const json::Value& list, std::string_view member) {
  std::set<std::string> values;
  for (const auto& element : list.elements()) values.insert(element[member].string_or());
  return values;
}

// What the program has said it stored, and what it was asked to store since.
struct Acknowledged {
  std::set<std::string> messages;
  std::set<std::string> bots;
  std::set<std::string> teams;
  std::set<std::string> skills;
  std::set<std::string> routines;
  std::set<std::string> posts;
  std::set<std::string> announcements;
  std::set<std::string> memories;
  // For what is replaced, every value since the last acknowledged one may stand.
  std::set<bool> auto_memory{false};
  std::set<std::optional<std::string>> origin{std::nullopt};
  std::set<std::optional<std::string>> cloud_key{std::nullopt};
  std::set<std::string> note;
};

class FullDisk : public testing::Test, protected test::ChatDriver {
 protected:
  FullDisk() {
    model.answer_by([this](const json::Value& request) { return reply_to(request); });
    // For the agent runs, which keep their record in a file of their own.
    driver.options.environment.insert(
        {{"TAVIX_MODEL_BASE_URL", model.base_url()}, {"TAVIX_MODEL_API_KEY", "key"}});
    driver.restart();
    default_model = driver.ok("chat_settings_get")["defaultModel"].string_or();
    const auto catalog = driver.ok("team_catalog");
    for (const auto& team : catalog.elements()) teams.push_back(team["id"].string_or());
  }

  // The driver runs on for a while, and its background work may still ask the model.
  ~FullDisk() override { model.answer_by({}); }

  void SetUp() override {
    ASSERT_EQ(test::own_disk_unavailable(), "");
    ASSERT_TRUE(fs::equivalent(driver.home().parent_path(), test::own_disk()));
  }

  // "remember X" has the bot remember it, "write X" has it write the note: a long line of X. The first
  // reply of a turn waits for the hold.
  std::optional<ScriptedReply> reply_to(const json::Value& request) {
    const auto& messages = request["messages"];
    const auto last = messages.elements().back();
    const auto said = last["content"].string_or();
    const MutexLock lock(mutex);
    if (last["role"] == "tool") {
      if (said.contains("bytes_written")) written_notes.insert(said);
      return ScriptedReply::saying("Done.");
    }
    auto reply = ScriptedReply::saying("Re: " + said);
    if (said.starts_with("remember ")) {
      reply = ScriptedReply::calling("memory_remember", Object{{"content", said.substr(9)}});
    } else if (said.starts_with("write ")) {
      reply = ScriptedReply::calling("filesystem_write_file",
                                     Object{{"path", note_name}, {"content", note_of(said.substr(6))}});
    } else if (!said.starts_with("ask ")) {
      return reply;
    }
    reply.hold = hold;
    return reply;
  }

  static std::string note_of(const std::string& word) {
    std::string note;
    while (note.size() < note_size) note += word + '\n';
    return note;
  }

  // Whether the call answered with a success; a failure must say what it was.
  std::optional<json::Value> attempt(std::string_view command, Object arguments) {
    auto answer = driver.call(command, std::move(arguments));
    if (answer) return std::move(*answer);
    EXPECT_FALSE(answer.error().message().empty()) << command;
    ++refused;
    return std::nullopt;
  }

  bool start_turn(const std::string& thread_id, const std::string& content) {
    if (!attempt("chat_send", {{"threadId", thread_id}, {"content", content}})) return false;
    acknowledged.messages.insert(content);
    return true;
  }

  // Waits for the thread's turn to end, one way or the other. Gives whether it ended with a stored reply.
  bool end_of_turn(const std::string& thread_id) {
    const auto ended = [&](const test::Event& event) {
      return (event.name == "chat://done" || event.name == "chat://error") &&
             event.payload["threadId"] == thread_id;
    };
    const auto count_ended = [&] { return std::ranges::count_if(driver.events(), ended); };
    auto& seen = turns_ended[thread_id];
    const auto before = seen;
    EXPECT_TRUE(test::eventually([&] { return count_ended() > before; })) << thread_id;
    seen = count_ended();
    for (const auto& event : driver.events() | std::views::reverse) {
      if (ended(event)) return event.name == "chat://done";
    }
    return false;
  }

  // Turns that start with room and find the disk full as they store their outcome, and one that starts on
  // the full disk.
  void take_turns(const std::string& word, std::optional<std::uintmax_t> leave) {
    {
      const MutexLock lock(mutex);
      hold = std::make_shared<test::Hold>();
      written_notes.clear();
    }
    const std::string asked = "ask " + word;
    const bool asking = start_turn(threads[0], asked);
    const bool remembering = start_turn(threads[1], "remember fact " + word);
    const bool writing = start_turn(threads[2], "write " + word);
    hold->wait_until_reached(asking + remembering + writing);
    if (leave) test::fill_disk(*leave);
    hold->release();

    acknowledged.note.insert(note_of(word));
    if (asking && end_of_turn(threads[0])) acknowledged.messages.insert("Re: " + asked);
    if (remembering) end_of_turn(threads[1]);
    if (writing && end_of_turn(threads[2])) {
      const MutexLock lock(mutex);
      if (!written_notes.empty()) acknowledged.note = {note_of(word)};
    }
    if (const auto memories = driver.call("chat_memory_list")) {
      for (const auto& content : strings_of(*memories, "content")) acknowledged.memories.insert(content);
    }

    const auto late = "ask late " + word;
    if (start_turn(threads[0], late) && end_of_turn(threads[0])) acknowledged.messages.insert("Re: " + late);
  }

  // Each kind of write, on a disk with `leave` bytes free, or with room.
  void write_everything(int round, std::optional<std::uintmax_t> leave = std::nullopt) {
    const auto word = fmt::format("r{}", round);
    take_turns(word, leave);
    if (const auto bot = attempt("chat_bot_create", {{"name", "Bot " + word},
                                                     {"model", ""},
                                                     {"role", "Assistant"},
                                                     {"duties", "Help"},
                                                     {"boundaries", "None"}}))
      acknowledged.bots.insert((*bot)["id"].string_or());
    if (next_team < teams.size() && attempt("team_install", {{"id", teams[next_team]}}))
      acknowledged.teams.insert(teams[next_team++]);

    const bool auto_memory = round % 2 == 1;
    acknowledged.auto_memory.insert(auto_memory);
    if (attempt("chat_settings_set", {{"defaultModel", default_model}, {"autoMemory", auto_memory}}))
      acknowledged.auto_memory = {auto_memory};
    const auto origin = fmt::format("https://{}.example.com", word);
    acknowledged.origin.insert(origin);
    if (attempt("server_set", {{"origin", origin}})) acknowledged.origin = {origin};
    const auto cloud_key = "key-" + word;
    acknowledged.cloud_key.insert(cloud_key);
    if (attempt("chat_e2b_key_set", {{"apiKey", cloud_key}})) acknowledged.cloud_key = {cloud_key};

    if (const auto skill = attempt(
            "chat_skill_save", {{"name", "skill " + word}, {"description", ""}, {"content", "Do " + word}}))
      acknowledged.skills.insert((*skill)["id"].string_or());
    if (const auto routine = attempt("chat_routine_create", {{"botId", bot},
                                                             {"name", "routine " + word},
                                                             {"prompt", "Check " + word},
                                                             {"model", ""},
                                                             {"intervalSeconds", 3600}}))
      acknowledged.routines.insert((*routine)["id"].string_or());
    if (attempt("company_general_send",
                {{"requestId", Uuid::random().to_string()}, {"body", "post " + word}}))
      acknowledged.posts.insert("post " + word);
    // Its answer is the run's, whether or not the record could be written.
    attempt("agent_execute",
            {{"request", Object{{"model", ScriptedModel::model_name}, {"prompt", "agent " + word}}}});
    const auto announcement = Uuid::random().to_string();
    if (attempt("announcement_submit", {{"id", announcement},
                                        {"prompt", "Plan " + word},
                                        {"reviewed", Array{Object{{"id", bot}, {"name", "Ada"}}}}}))
      acknowledged.announcements.insert(announcement);
  }

  // Everything acknowledged is there, as the program shows it.
  void expect_all_stored() {
    std::set<std::string> messages;
    for (const auto& thread : threads) {
      for (const auto& message : test::must(store->messages().list_messages(thread)))
        messages.insert(message.content);
    }
    for (const auto& text : acknowledged.messages) EXPECT_TRUE(messages.contains(text)) << text;

    const auto bots = strings_of(driver.ok("chat_bots_list"), "id");
    for (const auto& id : acknowledged.bots) EXPECT_TRUE(bots.contains(id)) << id;
    std::set<std::string> installed;
    const auto catalog = driver.ok("team_catalog");
    for (const auto& team : catalog.elements()) {
      if (std::ranges::any_of(team["members"].elements(),
                              [](const json::Value& member) { return member["botId"].is_string(); }))
        installed.insert(team["id"].string_or());
    }
    for (const auto& id : acknowledged.teams) EXPECT_TRUE(installed.contains(id)) << id;
    const auto skills = strings_of(driver.ok("chat_skills_list"), "id");
    for (const auto& id : acknowledged.skills) EXPECT_TRUE(skills.contains(id)) << id;
    const auto routines = strings_of(driver.ok("chat_routines_list"), "id");
    for (const auto& id : acknowledged.routines) EXPECT_TRUE(routines.contains(id)) << id;
    const auto posts = strings_of(driver.ok("company_general_list"), "body");
    for (const auto& body : acknowledged.posts) EXPECT_TRUE(posts.contains(body)) << body;
    for (const auto& id : acknowledged.announcements)
      EXPECT_TRUE(driver.call("announcement_get", {{"id", id}})) << id;
    const auto memories = strings_of(driver.ok("chat_memory_list"), "content");
    for (const auto& content : acknowledged.memories) EXPECT_TRUE(memories.contains(content)) << content;

    EXPECT_TRUE(driver.call("agent_state"));
    const auto settings = driver.ok("chat_settings_get");
    EXPECT_EQ(settings["defaultModel"], default_model);
    EXPECT_TRUE(acknowledged.auto_memory.contains(settings["autoMemory"].as_bool().value_or(false)));
    const auto origin = driver.data_folder() / "server.txt";
    EXPECT_TRUE(acknowledged.origin.contains(fs::exists(origin) ? std::optional(test::read_file(origin))
                                                                : std::nullopt));
    EXPECT_TRUE(
        acknowledged.cloud_key.contains(test::must(store->settings().get_setting(setting::e2b_api_key))));
    const auto note = driver.call("chat_workspace_read", {{"botId", bot}, {"path", note_name}});
    EXPECT_TRUE(note && acknowledged.note.contains(note->string_or())) << test::error_of(note);
  }

  // The events of the last run are gone.
  void restart() {
    driver.restart();
    turns_ended.clear();
  }

  // The databases, the JSON files and the other text files of the program.
  std::set<fs::path> state_files() const {
    std::set<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(driver.home())) {
      const auto extension = entry.path().extension();
      if (entry.is_regular_file() && (extension == ".db" || extension == ".json" || extension == ".txt"))
        files.insert(entry.path());
    }
    return files;
  }

  // Every state file that there was is still there, a JSON one still reads, and no staged copy is left.
  void expect_sound_files(const std::set<fs::path>& earlier) {
    const auto files = state_files();
    for (const auto& file : earlier) EXPECT_TRUE(files.contains(file)) << file;
    for (const auto& file : files) {
      if (file.extension() == ".json") {
        EXPECT_TRUE(json::parse(test::read_file(file))) << file;
      }
    }
    for (const auto& entry : fs::recursive_directory_iterator(driver.home())) {
      const auto name = entry.path().filename().string();
      EXPECT_FALSE(os::is_staging_name(name)) << entry.path();
    }
    const auto chat = test::must(sql::Database::open(driver.data_folder() / "chat.db", 1));
    EXPECT_THAT(test::check_integrity(*chat), ElementsAre("ok"));
    const auto announcements = test::must(sql::Database::open(driver.data_folder() / "announcements.db", 1));
    EXPECT_THAT(test::check_integrity(*announcements), ElementsAre("ok"));
  }

  std::string default_model;
  std::vector<std::string> teams;
  const std::string bot = new_bot();
  const std::vector<std::string> threads{new_thread(bot), new_thread(bot), new_thread(bot)};
  Acknowledged acknowledged;
  std::size_t next_team = 0;
  int refused = 0;
  std::map<std::string, std::ptrdiff_t> turns_ended;

  Mutex mutex;
  std::shared_ptr<test::Hold> hold;
  std::set<std::string> written_notes GUARDED_BY(mutex);
};

TEST_F(FullDisk, GivesErrorsAndLosesNothingAcknowledged) {
  write_everything(-1);
  const auto earlier_files = state_files();
  // The memory, the agents' record, the server's address, the keys and the note.
  ASSERT_GE(earlier_files.size(), 7U);
  for (int round = 0; round < std::ssize(left_free); ++round) {
    SCOPED_TRACE(fmt::format("round {}, {} bytes left", round, left_free[round]));
    write_everything(round, left_free[round]);
    test::free_disk();
    expect_all_stored();
  }
  EXPECT_GT(refused, 0);

  SCOPED_TRACE("after a start on a full disk");
  test::fill_disk();
  restart();
  expect_all_stored();
  test::free_disk();
  restart();
  expect_all_stored();
  write_everything(std::ssize(left_free));
  driver.quit();
  expect_sound_files(earlier_files);
}

}  // namespace
}  // namespace tavix
