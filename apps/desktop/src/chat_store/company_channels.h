#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/chat_store.h"

namespace tavix {

inline constexpr std::string_view general_channel = "general";

struct CompanyMessage {
  std::int64_t sequence = 0;
  std::string sender;  // a name to show
  std::string body;
  std::string created_at;

  static constexpr auto fields = json::fields("sequence", &CompanyMessage::sequence,  //
                                              "sender", &CompanyMessage::sender,      //
                                              "body", &CompanyMessage::body,          //
                                              "createdAt", &CompanyMessage::created_at);
};

struct CompanyChannelRead {
  std::string channel;
  std::optional<std::int64_t> after;  // a sequence to continue from; without it, the newest are read

  static constexpr std::string_view json_name = "Read";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("channel", &CompanyChannelRead::channel,  //
                                              "after", &CompanyChannelRead::after);
};

struct CompanyChannelSend {
  std::string channel;
  std::string request_id;  // the same for a retry, which then posts nothing new
  std::string body;

  static constexpr std::string_view json_name = "Send";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("channel", &CompanyChannelSend::channel,       //
                                              "requestId", &CompanyChannelSend::request_id,  //
                                              "body", &CompanyChannelSend::body);
};

// Group messages outside any plan: a general channel for everyone, and "team:<id>" for each team.
// An absent `agent_id` stands for the person, who uses the general channel.
class CompanyChannels : public StorePart {
 public:
  using StorePart::StorePart;

  Result<std::vector<std::string>> channels_for_sender(std::optional<std::string_view> agent_id);
  // One page, oldest first. An agent gets a shorter page than the window does.
  Result<std::vector<CompanyMessage>> list_company_messages(std::optional<std::string_view> agent_id,
                                                            const CompanyChannelRead& read);
  // Gives the message's sequence.
  Result<std::int64_t> send_company_message(std::optional<std::string_view> agent_id,
                                            const CompanyChannelSend& send);

  // Answers a call of company.channels, company.read or company.send.
  Result<json::Value> company_channel_tool(std::string_view agent_id, std::string_view tool,
                                           const json::Value& arguments);

 private:
  Result<> check_access(std::optional<std::string_view> agent_id, std::string_view channel);
};

}  // namespace tavix
