// The features whose wiring adapts one feature to the interface of another, which only app may see: one
// function for each, in a file of its own. It makes the feature's objects, binds them to what they use, and
// registers its commands and its start and quit actions. It takes the parts of other features that it uses as
// parameters and returns those that it gives them, so that app.cpp can only call it once they exist. The
// other features keep the same kind of function in their own folder.
#pragma once

#include <tavix/base/result.h>

namespace tavix {
class Assembly;
class ChatStore;
class McpState;
class MemoryStore;
class MissionNotifications;
class SecondBrain;
}  // namespace tavix

namespace tavix::agent_bridge {
class AgentTurnRunner;
class MailTools;
class McpServers;
class SkillLibrary;
}  // namespace tavix::agent_bridge

namespace tavix::announcements {
class Announcements;
class Contributors;
class Engagements;
class MissionTurns;
}  // namespace tavix::announcements

namespace tavix::approval {
class ApprovalBroker;
}

namespace tavix::chat {
class ChatGptConnections;
class ChatGptSignIn;
class CloudComputers;
class DesktopRegistry;
class LocalComputers;
class MailboxProvisioning;
class ModelConnector;
class RunningThreads;
class TurnMail;
class Turns;
}  // namespace tavix::chat

namespace tavix::corporate_mail {
class Provisioner;
}

namespace tavix::e2b {
class E2bService;
}

namespace tavix::updates {
class UpdateGate;
}

namespace tavix::vm {
class VmPool;
}

namespace tavix::app {

class LateMissionPlugs;
class LateTeamTools;

struct IntegrationParts {
  McpState& mcp;
  agent_bridge::McpServers& servers_for_turns;
  agent_bridge::SkillLibrary& skills_for_turns;
};
IntegrationParts add_integrations(Assembly& assembly, ChatStore& store);

struct ChatGptParts {
  chat::ChatGptSignIn& sign_in;
  chat::ChatGptConnections& connections;
};
ChatGptParts add_chatgpt(Assembly& assembly, ChatStore& store);

struct MailParts {
  corporate_mail::Provisioner& provisioner;
  agent_bridge::MailTools& tools;
  chat::TurnMail& turns;
  chat::MailboxProvisioning& provisioning;
};
MailParts add_corporate_mail(Assembly& assembly, ChatStore& store);

struct BridgeParts {
  approval::ApprovalBroker& approvals;
  MemoryStore& memory;
  agent_bridge::AgentTurnRunner& runner;
  // The team tools start missions, which are turns of this runner: coordination binds them.
  LateTeamTools& team_tools;
};
BridgeParts add_agent_bridge(Assembly& assembly, ChatStore& store, const IntegrationParts& integrations,
                             const MailParts& mail);

struct ComputerParts {
  e2b::E2bService& cloud_service;
  vm::VmPool& vms;
  chat::CloudComputers& cloud;
  chat::LocalComputers& local;
};
ComputerParts add_computers(Assembly& assembly);

struct ChatParts {
  chat::ModelConnector& models;
  chat::RunningThreads& running;
  chat::DesktopRegistry& desktops;
  chat::Turns& turns;
  // Missions run as turns: the announcements bind them.
  LateMissionPlugs& missions;
};
ChatParts add_chat(Assembly& assembly, ChatStore& store, const updates::UpdateGate& gate,
                   const BridgeParts& bridge, const ComputerParts& computers, const ChatGptParts& chatgpt,
                   const MailParts& mail);

struct AnnouncementParts {
  announcements::Announcements& history;
  SecondBrain& second_brain;
  announcements::MissionTurns& turns;
  announcements::Engagements& engagements;
  announcements::Contributors& contributors;
  MissionNotifications& notifications;
};
Result<AnnouncementParts> add_announcements(Assembly& assembly, ChatStore& store, const ChatParts& chat);

void add_coordination(Assembly& assembly, ChatStore& store, const updates::UpdateGate& gate,
                      const AnnouncementParts& announcements, const IntegrationParts& integrations,
                      const BridgeParts& bridge);

void add_teams(Assembly& assembly, ChatStore& store, const MailParts& mail, chat::RunningThreads& running);

}  // namespace tavix::app
