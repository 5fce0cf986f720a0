#include "text_relay.h"

#include <utility>

#include "chunks.h"

namespace tavix::model_openai {
namespace {

// A batch crosses when it holds this many pieces, so that a busy taker soon has the next ones.
constexpr std::size_t batch_pieces = 64;
// The giver waits while this much text is still to be taken, so that a taker that falls far behind does not
// make the reader hold the whole reply.
constexpr std::size_t max_crossing_size = std::size_t{4} << 20;

}  // namespace

void TextRelay::give(std::string_view piece) {
  gathering_.text.append(piece);
  gathering_.ends.push_back(gathering_.text.size());
  if (gathering_.ends.size() >= batch_pieces || (!sent_since_read_ && taker_waiting_.load())) send();
}

void TextRelay::flush() {
  send();
  sent_since_read_ = false;
}

void TextRelay::send() {
  if (gathering_.empty()) return;
  sent_since_read_ = true;
  MutexLock lock(mutex_);
  lock.wait(changed_, [&]() REQUIRES(mutex_) {
    return crossing_.text.size() < max_crossing_size || abandoned_.load();
  });
  cross(gathering_);
  changed_.notify_all();
}

void TextRelay::finish(Result<core::ModelResponse> reply) {
  const MutexLock lock(mutex_);
  cross(gathering_);
  reply_.emplace(std::move(reply));
  changed_.notify_all();
}

void TextRelay::cross(Batch& batch) {
  if (crossing_.empty()) {
    std::swap(crossing_, batch);  // and the buffers that the taker has emptied come back for the next
  } else {
    const auto offset = crossing_.text.size();
    crossing_.text.append(batch.text);
    for (const auto end : batch.ends) crossing_.ends.push_back(offset + end);
  }
  batch.clear();
}

Result<core::ModelResponse> TextRelay::hand_on(core::TextCallback on_text, const std::stop_token& stop) {
  struct Abandon {
    TextRelay& relay;
    ~Abandon() { relay.abandon(); }
  } const abandon_when_gone{*this};

  Batch taken;
  while (true) {
    {
      MutexLock lock(mutex_);
      if (crossing_.empty() && !reply_) {
        taker_waiting_ = true;
        lock.wait(changed_, [&]() REQUIRES(mutex_) { return !crossing_.empty() || reply_.has_value(); });
        taker_waiting_ = false;
      }
      if (crossing_.empty()) return std::move(*reply_);
      std::swap(taken, crossing_);
      changed_.notify_all();  // room for the giver
    }
    std::size_t begin = 0;
    for (const auto end : taken.ends) {
      if (stop.stop_requested()) return fail("{}", stopped_reply);
      on_text(std::string_view(taken.text).substr(begin, end - begin));
      begin = end;
    }
    taken.clear();
  }
}

void TextRelay::abandon() {
  const MutexLock lock(mutex_);
  abandoned_ = true;
  changed_.notify_all();
}

}  // namespace tavix::model_openai
