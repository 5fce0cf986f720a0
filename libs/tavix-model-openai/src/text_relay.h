#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/mutex.h>
#include <tavix/core/model_client.h>

namespace tavix::model_openai {

// Carries the pieces of a streamed reply from the thread that reads the stream to the thread of the model
// call, which hands them on, in order, and then takes the reply. Reading a long reply and handing it on
// cost about the same, so the two go on side by side. One thread gives, one takes.
//
// Of the pieces that one read of the stream brings, the first crosses at once when the taker waits for it;
// the others gather into a batch, which crosses when it is full, or when the giver is about to read again,
// so that no piece waits behind a read. A wake-up for every piece would cost more than the piece.
class TextRelay {
 public:
  // Giver. Waits while the taker is far behind.
  void give(std::string_view piece);
  // Giver, before it reads the stream again.
  void flush();
  // Giver, last: what the stream amounts to. Everything given before it is taken first.
  void finish(Result<core::ModelResponse> reply);
  // Giver: whether the taker has gone without the reply (its callback failed), so that reading can stop.
  bool abandoned() const { return abandoned_.load(); }

  // Taker: hands every piece to `on_text` as it comes, until the giver has finished, and gives its reply.
  // Once `stop` is requested it hands on nothing more, and fails.
  Result<core::ModelResponse> hand_on(core::TextCallback on_text, const std::stop_token& stop = {});

 private:
  struct Batch {
    std::string text;
    std::vector<std::size_t> ends;  // where each piece ends in `text`

    bool empty() const { return ends.empty(); }
    void clear() {
      text.clear();
      ends.clear();
    }
  };

  // Puts the batch behind what is already crossing, and leaves it empty.
  void cross(Batch& batch) REQUIRES(mutex_);
  void abandon();

  void send();

  // The giver's own.
  Batch gathering_;
  bool sent_since_read_ = false;
  std::atomic<bool> taker_waiting_ = false;
  std::atomic<bool> abandoned_ = false;

  Mutex mutex_;
  std::condition_variable changed_;
  Batch crossing_ GUARDED_BY(mutex_);
  std::optional<Result<core::ModelResponse>> reply_ GUARDED_BY(mutex_);
};

}  // namespace tavix::model_openai
