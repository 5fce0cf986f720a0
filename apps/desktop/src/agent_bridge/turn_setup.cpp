/*
 * Turns the circumstances of one turn into the tools a model may call and the prompt it reads.
 * set_up_turn() first gathers them into a Situation, asking the chat store and the mail plug
 * through call_app(), and then builds the registry and the prompt from that same value. Sharing it
 * keeps the two in step: a note on a mailbox, for instance, goes with the mail tools. The texts
 * and most tool catalogs come from the embedded bridge data.
 */
#include "agent_bridge/turn_setup.h"

#include <tavix/base/text.h>
#include <tavix/core/browser_tools.h>
#include <tavix/core/computer_tools.h>

#include "agent_bridge/call_app.h"
#include "agent_bridge/skill_tools.h"
#include "chat_store/bots.h"
#include "embedded/bridge_data.h"

namespace tavix::agent_bridge {
namespace {

// What decides which tools and notes a turn gets.
struct Situation {
  bool on_host = false;
  bool in_thread = false;
  bool is_lead = false;
  bool is_mission = false;
  bool is_stored_bot = false;
  // Empty when the bot has no mailbox and also when the lookup failed; either way the turn gets
  // neither mail tools nor the mailbox note.
  std::optional<std::string> mailbox_address;
};

Result<Situation> situation_of(const ToolServices& services, const AgentTurnInput& input) {
  const auto bot_id = input.task.agent_id.to_string();
  // Lead and mission are alternatives of one context, so at most one of them holds, and in_thread
  // then holds too. A turn without any context has all three false.
  Situation situation{.on_host = !input.computer,
                      .in_thread = input.context.has_value(),
                      .is_lead = context_as<LeadContext>(input) != nullptr,
                      .is_mission = context_as<MissionContext>(input) != nullptr};
  // A lookup that yields no bot becomes false here, so the turn merely goes without the company
  // tools. The setup ends early only if call_app() itself fails.
  situation.is_stored_bot = TRY(call_app(services.workers, [&store = services.store, bot_id] {
    return Result<bool>(store.bots().get_bot(bot_id).has_value());
  }));
  // A turn can do without its mailbox.
  situation.mailbox_address = call_app(services.workers, [&mail = services.plugs.mail, bot_id] {
                                return mail.mailbox_address(bot_id);
                              }).value_or(std::nullopt);
  return situation;
}

// Each TRY ends the setup at the first catalog that does not register, so a turn never starts with
// part of its tools.
Result<core::ToolRegistry> offered_tools(const Situation& situation, MailTools& mail) {
  core::ToolRegistry registry;
  const auto offer = [&](std::string_view catalog) {
    return registry.register_tools(core::read_tool_catalog(bridge_data().at(catalog)));
  };

  TRY(core::register_computer_tools(registry));
  TRY(offer("tools/built_in.json"));
  if (situation.on_host) TRY(core::register_browser_tools(registry));
  if (situation.is_lead) TRY(offer("tools/team_lead.json"));
  // The mission's checkpoint store answers these itself.
  if (situation.is_mission) TRY(offer("tools/plan_member.json"));
  if (situation.in_thread) TRY(offer("tools/team.json"));
  if (situation.is_stored_bot) TRY(offer("tools/company.json"));
  if (situation.mailbox_address) TRY(mail.mail_tool_definitions(registry));
  return registry;
}

// Trailing whitespace is cut so that the separators of the callers alone set the spacing between
// notes.
std::string_view note(std::string_view path) {
  return text::trim_end(bridge_data().at(path));
}

std::string general_notes(const Situation& situation) {
  std::vector lines{note("notes/skill_hint.txt"),
                    note(situation.on_host ? "notes/browser_on_host.txt" : "notes/browser_isolated.txt")};
  if (situation.is_mission) lines.push_back(note("notes/plan_coordination.txt"));
  return text::join(lines, "\n");
}

// The mark is replaced together with the space after it. With the domain example.org it becomes
// "@example.org ", and with no domain it vanishes without leaving a double space.
std::string operation_skill(std::string_view mail_domain) {
  const auto domain = mail_domain.empty() ? std::string() : fmt::format("@{} ", mail_domain);
  return text::replace_all(bridge_data().at("notes/operation_skill.txt"), "@{domain} ", domain);
}

std::string system_prompt(const std::optional<std::string>& given, const Situation& situation,
                          const ToolPlugs& plugs, std::string_view mail_domain) {
  std::vector<std::string> blocks;
  // Without an opening block the prompt starts with the general notes, which are always added, so
  // the result is never without blocks.
  if (auto opening = core::append_skills_section(given, listed_skills(plugs.skills))) {
    blocks.push_back(std::move(*opening));
  }
  blocks.push_back(general_notes(situation));
  if (situation.in_thread) blocks.push_back(operation_skill(mail_domain));
  if (situation.mailbox_address) {
    blocks.push_back(text::replace_all(note("notes/mailbox.txt"), "{address}", *situation.mailbox_address));
  }
  const auto servers = plugs.mcp.connected_servers();
  if (!servers.empty()) {
    blocks.push_back(
        text::replace_all(note("notes/mcp_servers.txt"), "{servers}", text::join(servers, ", ")));
  }
  return text::join(blocks, "\n\n");
}

}  // namespace

Result<TurnSetup> set_up_turn(const ToolServices& services, const AgentTurnInput& input,
                              std::string_view mail_domain) {
  const auto* const mission = context_as<MissionContext>(input);
  // Decided before any lookup: a text-only mission gets an empty registry and the caller's prompt
  // unchanged, even if that is absent.
  if (mission && mission->text_only) return TurnSetup{.system_prompt = input.task.system_prompt};

  const auto situation = TRY(situation_of(services, input));
  auto tools = TRY(offered_tools(situation, services.plugs.mail));
  return TurnSetup{std::move(tools),
                   system_prompt(input.task.system_prompt, situation, services.plugs, mail_domain)};
}

}  // namespace tavix::agent_bridge
