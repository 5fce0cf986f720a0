#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tavix/base/mutex.h>
#include <tavix/json/value.h>
#include <tavix/testing/http_server.h>

namespace tavix::test {

// Keeps a reply from ending until the test lets it.
class Hold {
 public:
  void release();
  // Returns once `count` replies have sent their text and stand here.
  void wait_until_reached(std::size_t count = 1);
  // The server's side.
  void stand(std::stop_token stop);

 private:
  Mutex mutex_;
  std::condition_variable_any changed_;
  std::size_t reached_ GUARDED_BY(mutex_) = 0;
  bool released_ GUARDED_BY(mutex_) = false;
};

// Keeps a streamed reply going, a piece every few milliseconds, until its client goes or `length` is over.
class Trickle {
 public:
  explicit Trickle(Duration length = 1min) : length_(length) {}

  // Return once the stream has begun, and once its client has closed the connection.
  void wait_until_flowing();
  void wait_until_client_left();
  // The server's side. False when the client went before the end.
  bool flow(Responder& responder);

 private:
  enum class Phase { Waiting, Flowing, Left, Finished };

  void enter(Phase phase);
  void wait_for(Phase phase);

  const Duration length_;
  Mutex mutex_;
  std::condition_variable changed_;
  Phase phase_ GUARDED_BY(mutex_) = Phase::Waiting;
};

struct ScriptedToolCall {
  std::string name;  // as it stands in the request's tools
  json::Value arguments = json::Object();
  std::string id = {};  // a fresh one when empty
};

struct ScriptedReply {
  // One event each, when the request asks for a stream.
  std::vector<std::string> chunks;
  std::vector<ScriptedToolCall> tool_calls;
  int prompt_tokens = 10;
  int completion_tokens = 5;
  // With any other status, the chunks are the body.
  int status = 200;
  std::shared_ptr<Hold> hold;
  // Streams on after the chunks.
  std::shared_ptr<Trickle> trickle;
  // Drops the connection after the chunks.
  bool breaks_off = false;

  static ScriptedReply saying(std::string text) { return {.chunks = {std::move(text)}}; }
  static ScriptedReply calling(std::string name, json::Value arguments) {
    return {.tool_calls = {{std::move(name), std::move(arguments)}}};
  }
};

// How a streamed reply goes out. Providers write each piece as the model makes it, so each is a packet of its
// own, and a reader that keeps up wakes for every one. Written at once, the pieces before a hold and those
// after it go out in one write each, as fast as the reader can take them.
enum class StreamWrites { EachChunk, AtOnce };

// An OpenAI-compatible server whose replies the test writes. It lists one model, and answers a chat
// request from its rule if that gives a reply, else from its queue, else with status 400.
class ScriptedModel {
 public:
  using Rule = std::function<std::optional<ScriptedReply>(const json::Value& request)>;

  static constexpr const char* model_name = "scripted";

  ScriptedModel();

  std::string base_url() const { return server_.url("/v1"); }

  void enqueue(ScriptedReply reply);
  // The rule runs on the server's threads, for one request at a time.
  void answer_by(Rule rule);
  void write_streams(StreamWrites writes);

  // The bodies of the chat requests so far.
  std::vector<json::Value> requests() const;
  const HttpServer& server() const { return server_; }

 private:
  void serve(const ServedRequest& request, Responder& responder);
  ScriptedReply next_reply(const json::Value& request);

  Mutex mutex_;
  Rule rule_ GUARDED_BY(mutex_);
  StreamWrites writes_ GUARDED_BY(mutex_) = StreamWrites::EachChunk;
  std::deque<ScriptedReply> queue_ GUARDED_BY(mutex_);
  HttpServer server_;
};

}  // namespace tavix::test
