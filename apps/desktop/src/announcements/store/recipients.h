// The delivery of an announcement to each of its recipients.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "announcements/store/announcements.h"
#include "announcements/store/roster.h"

namespace tavix::announcements {

enum class Delivery { Queued, Sending, Delivered, NotSent, Unconfirmed };

// The JSON names. The database spells NotSent differently: see stored_name().
constexpr auto enum_names(Delivery) {
  using enum Delivery;
  return names<Delivery>({{Queued, "queued"},
                          {Sending, "sending"},
                          {Delivered, "delivered"},
                          {NotSent, "notSent"},
                          {Unconfirmed, "unconfirmed"}});
}

std::string_view stored_name(Delivery delivery);

// A recipient's note of the discovery round. With neither text nor error it is still awaited.
struct Contribution {
  enum class State { Waiting, Ready, Failed };

  State state = State::Waiting;
  std::optional<std::string> text;
  std::optional<std::string> error;

  static Contribution ready(std::string text) { return {State::Ready, std::move(text), {}}; }
  static Contribution failed(std::string error) { return {State::Failed, {}, std::move(error)}; }

  static constexpr auto fields = json::fields("state", &Contribution::state,                        //
                                              "text", json::omitted_if_empty(&Contribution::text),  //
                                              "error", json::omitted_if_empty(&Contribution::error));
  // Ready always comes with the text, and failed with the error.
  static std::string typescript_cases(json::TypeScript&) {
    return R"({ state: "waiting" } | { state: "ready"; text: string } | { state: "failed"; error: string })";
  }
};

constexpr auto enum_names(Contribution::State) {
  using enum Contribution::State;
  return names<Contribution::State>({{Waiting, "waiting"}, {Ready, "ready"}, {Failed, "failed"}});
}

struct RecipientView {
  Recipient recipient;
  Delivery delivery = Delivery::Queued;
  Contribution contribution;

  static constexpr auto fields = json::fields("recipient", &RecipientView::recipient,  //
                                              "delivery", &RecipientView::delivery,    //
                                              "contribution", &RecipientView::contribution);
};

// In roster order.
Result<std::vector<RecipientView>> load_recipients(sql::Executor& database, std::string_view announcement_id);

// Moves a queued recipient to Sending. False when it was not queued, and so is not the caller's to ask.
Result<bool> claim_delivery(Announcements& announcements, std::string_view announcement_id,
                            std::string_view bot_id);
// Ends a delivery that claim_delivery() began.
Result<> settle_delivery(Announcements& announcements, std::string_view announcement_id,
                         std::string_view bot_id, Delivery delivery, const Contribution& contribution);

}  // namespace tavix::announcements
