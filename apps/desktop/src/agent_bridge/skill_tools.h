// The skill library as a model sees it.
#pragma once

#include <tavix/core/executor.h>

#include "agent_bridge/tool_plugs.h"

namespace tavix::agent_bridge {

// What the system prompt names. The large built-in packs are left to skill.search.
std::vector<core::SkillSummary> listed_skills(SkillLibrary& library);

// skill.search and skill.read
core::ToolResult search_skills(SkillLibrary& library, const core::ToolCall& call);
Result<core::ToolResult> read_skill(SkillLibrary& library, const core::ToolCall& call);

}  // namespace tavix::agent_bridge
