#include "agent_bridge/tool_dispatcher.h"

#include <tavix/base/known_secrets.h>
#include <tavix/base/text.h>
#include <tavix/core/computer_control.h>
#include <tavix/core/concealing_model.h>

#include "agent_bridge/call_app.h"
#include "agent_bridge/file_round_trip.h"
#include "agent_bridge/mcp_tools.h"
#include "agent_bridge/routine_tools.h"
#include "agent_bridge/skill_tools.h"
#include "agent_bridge/tool_arguments.h"
#include "chat_store/company_channels.h"
#include "host_tools/workspace_tools.h"
#include "memory_store/memory_store.h"

namespace tavix::agent_bridge {
namespace {

using core::ToolCall;
using core::ToolResult;

constexpr std::size_t recall_limit = 8;

bool is_company_tool(std::string_view name) {
  return name.starts_with("company.");
}

template <typename Job>
Result<ToolResult> run_job(Workers& workers, Job job) {
  auto output = TRY(call_app(workers, std::move(job)));
  return ToolResult{true, std::move(output)};
}

// The output of a command that was cut at its limit may end with the beginning of a secret, which is no
// secret to the filter until it is whole: that beginning is left out.
json::Value concealed_output(const KnownSecrets& secrets, const json::Value& output) {
  auto shown = secrets.conceal_value(output);
  if (output["truncated"].as_bool() != true) return shown;
  for (const auto* stream : {"stdout", "stderr"}) {
    const auto text = output[stream].as_string();
    if (!text) continue;
    std::string finished;
    secrets.conceal_finished(*text, finished);
    shown.set(stream, std::move(finished));
  }
  return shown;
}

// Tells the model, beside what the tool answered, that stand-ins went out as it wrote them.
void add_note(ToolResult& result, const std::vector<std::string>& stand_ins) {
  if (stand_ins.empty() || !result.output.is_object()) return;
  result.output.set("stand_ins", sent_as_written(stand_ins));
}

}  // namespace

Result<ToolResult, core::ExecutorError> ToolDispatcher::execute(const ToolCall& call) {
  services_.secrets.learn_kept();
  auto result = dispatch_tool(call);
  // A cancel or quitting may have cut the tool short, and may reach the executor's own stop a moment later.
  if (context_.cancel.stop_requested() || services_.workers.stopping().stop_requested())
    return fail(core::ExecutorError::cancelled());
  // Of what another program says, neither the model nor the activity line learns a secret that it or any
  // other peer was given.
  if (!result) return fail(core::ExecutorError::tool(services_.secrets.conceal(result.error().message())));
  result->output = concealed_output(services_.secrets, result->output);
  // A write tells of its own, since it may have put the values back.
  if (call.name != "filesystem.write_file")
    add_note(*result, stand_ins_in(services_.secrets, call.arguments.dump()));
  // The call ran as the model wrote it; the activity line is shown and stored.
  if (context_.activity_sink && !is_company_tool(call.name))
    context_.activity_sink(core::concealed_call(services_.secrets, call), *result);
  return std::move(*result);
}

ToolDispatcher::Outcome ToolDispatcher::dispatch_tool(const ToolCall& call) const {
  const std::string_view name = call.name;
  if (name == "team.plan") return plan_with_team(call);
  if (name.starts_with("team.")) return run_team_tool(call);
  if (is_company_tool(name)) return run_company_tool(call);
  if (name.starts_with("mail.")) return services_.plugs.mail.run_mail_tool(bot_id_, call, context_.cancel);
  if (name.starts_with("routine.")) return run_routine_job(call);
  if (name.starts_with("mcp.")) return run_mcp_tool(services_.plugs.mcp, call, context_.cancel);
  if (name == "skill.search") return search_skills(services_.plugs.skills, call);
  if (name == "skill.read") return read_skill(services_.plugs.skills, call);
  if (name == "memory.remember") return remember(call);
  if (name == "memory.recall") return recall(call);
  if (name == "filesystem.read_file") return read_file(call);
  if (name == "filesystem.write_file") return write_file(call);
  if (name == "filesystem.list_dir") return host_tools::workspace_list_dir(context_.sandbox, call);
  if (name == "computer.run")
    return host_tools::run_workspace_command(context_.sandbox, call, context_.cancel);
  if (name.starts_with("computer.")) return control_computer(call);
  if (name.starts_with("browser.")) return refuse_browser();
  return fail("handler not found: {}", name);
}

ToolDispatcher::Outcome ToolDispatcher::read_file(const ToolCall& call) const {
  auto result = TRY(host_tools::workspace_read_file(context_.sandbox, call));
  if (const auto content = result.output["content"].as_string())
    result.output.set("content", shown_file(services_.secrets, *content));
  return result;
}

// The file is read again just before it is written, so that a value goes back only where the file holds it
// now, whatever the model read before, and from wherever.
ToolDispatcher::Outcome ToolDispatcher::write_file(const ToolCall& call) const {
  const auto path = call.arguments["path"].as_string();
  const auto content = call.arguments["content"].as_string();
  if (!path || !content || stand_ins_in(services_.secrets, *content).empty())
    return host_tools::workspace_write_file(context_.sandbox, call);

  const auto on_disk = context_.sandbox.read_file_to_replace(*path);
  if (!on_disk && on_disk.error().message().contains("file exceeds limit")) {
    return host_tools::blocked_result(
        fmt::format("{} was not written, and is as it was: it is larger than the most that a write may hold, "
                    "so its hidden "
                    "values cannot be kept; make the change with a command that edits the line in place (for "
                    "example sed -i "
                    "'s/^OLD/NEW/' {})",
                    *path, *path));
  }
  const std::string_view held = on_disk ? std::string_view(*on_disk) : std::string_view();
  auto restored = restored_file(services_.secrets, held, *content, *path);
  if (!restored) return host_tools::blocked_result(restored.error().message());

  auto written = call;
  written.arguments.set("content", restored->content);
  auto result = TRY(host_tools::workspace_write_file(context_.sandbox, written));
  if (!result.success) return result;
  // What the file held as text before is no stand-in that the model sent.
  auto sent = stand_ins_in(services_.secrets, restored->content);
  std::erase_if(sent, [&](const std::string& stand_in) { return held.contains(stand_in); });
  add_note(result, sent);
  // The model may think that it removed a value by writing its stand-in: it is told that the value stays.
  if (!restored->put_back.empty() && result.output.is_object())
    result.output.set("put_back", put_back(restored->put_back));
  return result;
}

ToolDispatcher::Outcome ToolDispatcher::run_team_tool(const ToolCall& call) const {
  if (!context_.turn) return fail("Team tools are unavailable in this turn.");
  return run_job(services_.workers, [&teams = services_.plugs.teams, bot_id = bot_id_, call] {
    return teams.team_tools_job(bot_id, call);
  });
}

ToolDispatcher::Outcome ToolDispatcher::plan_with_team(const ToolCall& call) const {
  const auto* const lead = std::get_if<LeadContext>(context_.turn);
  if (!lead) return fail("Team planning is unavailable.");

  const std::string brief(text::trim(call.arguments["brief"].as_string().value_or("")));
  return run_job(services_.workers, [&planning = services_.plugs.planning, source = *lead, brief] {
    return planning.delegate_to_team(source, brief);
  });
}

ToolDispatcher::Outcome ToolDispatcher::run_company_tool(const ToolCall& call) const {
  return run_job(services_.workers, [&store = services_.store, bot_id = bot_id_, call] {
    return store.company().company_channel_tool(bot_id, call.name, call.arguments);
  });
}

ToolDispatcher::Outcome ToolDispatcher::run_routine_job(const ToolCall& call) const {
  return run_job(services_.workers, [&store = services_.store, bot_id = bot_id_, call] {
    return run_routine_tool(store, bot_id, call);
  });
}

ToolDispatcher::Outcome ToolDispatcher::remember(const ToolCall& call) const {
  auto content = TRY(required_text(call, "content"));
  auto record = core::MemoryRecord::create(context_.agent_id, std::move(content), services_.clock.now());
  TRY(services_.memory.remember(std::move(record)));
  return ToolResult{true, json::Object{{"ok", true}}};
}

ToolDispatcher::Outcome ToolDispatcher::recall(const ToolCall& call) const {
  core::MemoryQuery query{.agent_id = context_.agent_id, .limit = recall_limit};
  query.query = TRY(required_text(call, "query"));
  const auto records = TRY(services_.memory.recall(query));
  json::Array contents;
  for (const auto& record : records) contents.emplace_back(record.content);
  return ToolResult{true, json::Object{{"memory", std::move(contents)}}};
}

ToolDispatcher::Outcome ToolDispatcher::refuse_browser() const {
  if (!context_.computer) return fail("browser tools are not available on this platform yet");
  if (context_.computer->local_vm) {
    return host_tools::blocked_result(
        "this mission has a desktop browser: drive it with computer.screen.capture, computer.mouse and "
        "computer.keyboard — not the browser.* tools.");
  }
  return host_tools::blocked_result(
      "this mission runs outside the local machine; the local browser is out of scope.");
}

ToolDispatcher::Outcome ToolDispatcher::control_computer(const ToolCall& call) const {
  if (context_.computer && !context_.computer->desktop) {
    return host_tools::blocked_result(
        "this mission runs in a headless microVM; there is no screen to drive. Use computer.run and the "
        "filesystem tools.");
  }
  return core::execute_computer_call(call, context_.computer ? context_.computer->desktop.get() : nullptr);
}

}  // namespace tavix::agent_bridge
