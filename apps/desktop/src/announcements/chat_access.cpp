/*
 * Adapts the chat's connector, turns and thread records to the ports that announcements use.
 * Errors in opening a client are sorted by step: a refused authorize is Authorization, a client
 * that cannot be opened is Client. run_mission_turn blocks until the turn has ended.
 */
#include "announcements/chat_access.h"

#include "chat/model_connector.h"
#include "chat/running_threads.h"
#include "chat/turns.h"

namespace tavix::announcements {

auto ChatAccess::open_model_client(const ModelConnection& connection, bool scheduled, std::stop_token stop)
    -> Result<std::unique_ptr<core::ModelClient>, ErrorOf<Failure>> {
  const auto authorized = models_.authorize(connection);
  if (!authorized) return fail(Failure::Authorization, authorized.error().message());
  auto client = models_.open_model_client(*authorized, {.scheduled = scheduled, .abort = std::move(stop)});
  if (!client) return fail(Failure::Client, client.error().message());
  return std::move(*client);
}

Result<MissionTurns::End> ChatAccess::run_mission_turn(const std::string& thread_id, const std::string& brief,
                                                       bool scheduled) {
  auto turn = TRY(turns_.start_turn({thread_id, brief, chat::PlanMission(), scheduled}));
  auto end = turn.end.get();
  // A turn that started but did not complete is a value with `completed` false, not an error.
  return end ? End{true, std::move(*end)} : End{};
}

std::vector<std::string> ChatAccess::running_bot_ids() {
  return running_.bot_ids();
}

Result<Engagement> ChatAccess::engage(std::vector<std::string> bot_ids) {
  // std::function needs a copyable callable, so the engagement is held through a shared_ptr. The
  // stop token is taken before that pointer moves into the release callback.
  auto engaged = std::make_shared<chat::Engagement>(TRY(running_.engage(std::move(bot_ids))));
  auto stop = engaged->stop();
  return Engagement(std::move(stop), [engaged = std::move(engaged)] { engaged->release(); });
}

}  // namespace tavix::announcements
