/*
 * Serves chat requests with replies that the test has set up, and lets the test hold or stretch
 * them under way. serve() takes a reply from next_reply() and sends it whole or as a stream of
 * events. The test's thread meets it through Hold and Trickle, which signal each change of their
 * state. Rule, queue and write mode share one mutex, which is not held while a reply goes out.
 */
#include "support/scripted_model.h"

#include <thread>

#include <tavix/base/text.h>
#include <tavix/base/uuid.h>
#include <tavix/testing/testing.h>

namespace tavix::test {
namespace {

using json::Array;
using json::Object;

const std::vector<net::Header> json_headers{{"Content-Type", "application/json"}};

// `index` counts the calls gathered so far, from 0, and the arguments go as JSON text inside a
// string. Without calls the object is empty, so that no tool_calls key appears.
Object message_end(const ScriptedReply& reply) {
  Array calls;
  for (const auto& call : reply.tool_calls) {
    calls.push_back(Object{{"index", calls.size()},
                           {"id", call.id.empty() ? "call_" + Uuid::random().to_digits() : call.id},
                           {"type", "function"},
                           {"function", Object{{"name", call.name}, {"arguments", call.arguments.dump()}}}});
  }
  return calls.empty() ? Object() : Object{{"tool_calls", calls}};
}

// `key` is "message" in a plain reply and "delta" in a stream.
json::Value final_body(const ScriptedReply& reply, const char* key, Object message) {
  const Object choice{{"index", 0},
                      {key, std::move(message)},
                      {"finish_reason", reply.tool_calls.empty() ? "stop" : "tool_calls"}};
  const Object usage{{"prompt_tokens", reply.prompt_tokens},
                     {"completion_tokens", reply.completion_tokens},
                     {"total_tokens", reply.prompt_tokens + reply.completion_tokens}};
  return Object{{"model", ScriptedModel::model_name}, {"choices", Array{choice}}, {"usage", usage}};
}

// The hold stands before anything is sent, since text and end go out together. A reply that breaks
// off sends none of its chunks here.
void send_whole(const ScriptedReply& reply, Responder& responder) {
  if (reply.hold) reply.hold->stand(responder.stopping());
  if (reply.breaks_off) return;
  const auto content = text::join(reply.chunks, "");
  if (reply.status != 200) return responder.send(reply.status, content, json_headers);
  auto message = message_end(reply);
  message.insert({{"role", "assistant"}, {"content", content}});
  responder.send(200, final_body(reply, "message", message).dump(), json_headers);
}

void send_stream(const ScriptedReply& reply, StreamWrites writes, Responder& responder) {
  responder.begin(200, {{"Content-Type", "text/event-stream"}});
  std::string events;
  for (const auto& chunk : reply.chunks) {
    // dump() escapes the chunk, so a line break in it cannot end the event early.
    events.append(R"(data: {"choices":[{"index":0,"delta":{"content":)")
        .append(json::Value(chunk).dump())
        .append("}}]}\n\n");
    // Of three chunks, EachChunk writes each one here and empties the buffer; AtOnce lets all
    // three gather for the write after the loop, which comes before the hold so that the text is
    // out while the reply stands.
    if (writes == StreamWrites::EachChunk) responder.write(std::exchange(events, {}));
  }
  responder.write(std::exchange(events, {}));
  if (reply.hold) reply.hold->stand(responder.stopping());
  if (reply.trickle && !reply.trickle->flow(responder)) return;
  if (reply.breaks_off) return responder.break_off();
  responder.write("data: " + final_body(reply, "delta", message_end(reply)).dump() + "\n\ndata: [DONE]\n\n");
}

}  // namespace

constexpr auto trickle_pause = 20ms;

void Trickle::wait_until_flowing() {
  wait_for(Phase::Flowing);
}

void Trickle::wait_until_client_left() {
  wait_for(Phase::Left);
}

bool Trickle::flow(Responder& responder) {
  enter(Phase::Flowing);
  const auto end = std::chrono::steady_clock::now() + length_;
  // At a pause of 20 ms, the default minute gives at most 3000 pieces. A client's leaving shows as
  // a failed write, while a stop of the server counts as finished.
  while (std::chrono::steady_clock::now() < end && !responder.stopping().stop_requested()) {
    if (!responder.write(R"(data: {"choices":[{"index":0,"delta":{"content":"."}}]})"
                         "\n\n")) {
      enter(Phase::Left);
      return false;
    }
    std::this_thread::sleep_for(trickle_pause);
  }
  enter(Phase::Finished);
  return true;
}

void Trickle::enter(Phase phase) {
  const MutexLock lock(mutex_);
  phase_ = phase;
  changed_.notify_all();
}

// Each phase comes after the one before it, and the last two exclude each other.
void Trickle::wait_for(Phase phase) {
  MutexLock lock(mutex_);
  // Finished sorts after Left but must not pass for it. A wait that starts once the stream has
  // finished therefore throws when patience runs out.
  if (!lock.wait_for(changed_, patience,
                     [&]() REQUIRES(mutex_) { return phase_ >= phase && phase_ != Phase::Finished; }))
    throw std::runtime_error("the stream did not come to that");
}

void Hold::release() {
  const MutexLock lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

void Hold::wait_until_reached(std::size_t count) {
  MutexLock lock(mutex_);
  if (!lock.wait_for(changed_, patience, [&]() REQUIRES(mutex_) { return reached_ >= count; }))
    throw std::runtime_error("no reply reached the hold");
}

void Hold::stand(std::stop_token stop) {
  MutexLock lock(mutex_);
  // Not taken back after the wait, so wait_until_reached(2) counts replies that have already gone
  // on. The stop token frees a reply that nobody releases.
  ++reached_;
  changed_.notify_all();
  lock.wait(changed_, stop, [&]() REQUIRES(mutex_) { return released_; });
}

// server_ is declared last, so the members that serve() uses are there before it and outlive it.
ScriptedModel::ScriptedModel()
    : server_([this](const ServedRequest& request, Responder& responder) { serve(request, responder); }) {}

void ScriptedModel::write_streams(StreamWrites writes) {
  const MutexLock lock(mutex_);
  writes_ = writes;
}

void ScriptedModel::enqueue(ScriptedReply reply) {
  const MutexLock lock(mutex_);
  queue_.push_back(std::move(reply));
}

void ScriptedModel::answer_by(Rule rule) {
  const MutexLock lock(mutex_);
  rule_ = std::move(rule);
}

std::vector<json::Value> ScriptedModel::requests() const {
  std::vector<json::Value> bodies;
  for (const auto& request : server_.requests()) {
    if (request.method == "POST") bodies.push_back(parse_json(request.body));
  }
  return bodies;
}

void ScriptedModel::serve(const ServedRequest& request, Responder& responder) {
  if (request.target.starts_with("/v1/models")) {
    return responder.send(200, json::Value(Object{{"data", Array{Object{{"id", model_name}}}}}).dump(),
                          json_headers);
  }
  if (request.target != "/v1/chat/completions") return responder.send(404, "");
  const auto body = parse_json(request.body);
  const auto reply = next_reply(body);
  if (reply.status != 200 || body["stream"].as_bool() != true) return send_whole(reply, responder);
  const auto writes = [&] {
    const MutexLock lock(mutex_);
    return writes_;
  };
  send_stream(reply, writes(), responder);
}

ScriptedReply ScriptedModel::next_reply(const json::Value& request) {
  const MutexLock lock(mutex_);
  // The rule runs under the mutex, so it must not call enqueue(), answer_by() or write_streams(),
  // which lock it too. Its reply leaves the queue untouched.
  if (auto reply = rule_ ? rule_(request) : std::nullopt) return std::move(*reply);
  if (queue_.empty()) return {.chunks = {R"({"error":{"message":"no reply is scripted"}})"}, .status = 400};
  auto reply = std::move(queue_.front());
  queue_.pop_front();
  return reply;
}

}  // namespace tavix::test
