// A Stop answers whether it cut its turn short, and answers once the thread takes the next message.
#include <future>
#include <thread>

#include <tavix/sql/database.h>
#include <tavix/testing/testing.h>

#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using testing::ElementsAre;

// Holds the write lock of chat.db on the test's own connection, so that the program stores nothing meanwhile.
class StoreHeld {
 public:
  explicit StoreHeld(ChatStore& store)
      : holder_([this, &store] {
          must(store.database().transaction([&](sql::Transaction&) -> Result<> {
            held_.set_value();
            released_.wait();
            return {};
          }));
        }) {
    held_.get_future().wait();
  }
  ~StoreHeld() { release_.set_value(); }

 private:
  std::promise<void> held_;
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  std::jthread holder_;
};

class StopAnswer : public testing::Test, protected ChatDriver {
 protected:
  std::size_t count(std::string_view event) {
    return std::ranges::count_if(driver.payloads(event),
                                 [&](const json::Value& payload) { return payload["threadId"] == thread; });
  }

  const std::string bot = new_bot();
  const std::string thread = new_thread(bot);
};

// The reply has come whole, and the Stop lands before the turn could store it: it either ends the turn as
// cancelled or says that it had finished, and the thread is free once it has answered.
TEST_F(StopAnswer, AStopAsTheReplyArrivesCutsTheTurnOrSaysThatItHadFinished) {
  const auto hold = std::make_shared<Hold>();
  model.enqueue({.chunks = {"Done."}, .hold = hold});
  send(thread, "Go");
  hold->wait_until_reached();

  std::future<Result<json::Value>> answer;
  {
    const StoreHeld held(*store);
    hold->release();
    const auto id = driver.send("chat_thread_cancel", {{"threadId", thread}});
    answer = std::async(std::launch::async, [this, id] { return driver.await(id); });
    EXPECT_EQ(answer.wait_for(500ms), std::future_status::timeout) << "answered before the turn had ended";
  }
  const bool stopped = must(answer.get()) == true;

  model.enqueue(ScriptedReply::saying("Again."));
  send(thread, "Again");
  EXPECT_TRUE(eventually([&] { return count("chat://done") == (stopped ? 1 : 2); }));
  EXPECT_THAT(lines(thread),
              ElementsAre("Go", stopped ? "Mission cancelled (failed)" : "Done.", "Again", "Again."));
  EXPECT_EQ(count("chat://error"), stopped ? 1 : 0);
  EXPECT_EQ(driver.ok("chat_thread_cancel", {{"threadId", thread}}), false);
}

}  // namespace
}  // namespace tavix::test
