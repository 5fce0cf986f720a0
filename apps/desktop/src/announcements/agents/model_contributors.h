#pragma once

#include "announcements/agents/contribution.h"
#include "announcements/agents/ports.h"

namespace tavix::announcements {

// Asks each agent's own model, over the connection that the settings give for it.
class ModelContributors final : public Contributors {
 public:
  ModelContributors(ChatStore& chat, ModelAccess& models) : chat_(chat), models_(models) {}

  std::optional<ContributionOutcome> request_contribution(const Participant& agent,
                                                          const ContributionRequest& request,
                                                          std::stop_token stop) override;

 private:
  ContributionOutcome ask(const Participant& agent, const ContributionRequest& request, std::stop_token stop);

  ChatStore& chat_;
  ModelAccess& models_;
};

}  // namespace tavix::announcements
