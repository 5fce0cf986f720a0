/*
 * Loads an announcement's recipients and carries each delivery from queued through sending to its
 * outcome. Claiming and settling are single updates guarded by the state they leave, so the stored
 * row decides who may act. A caller settles only after its claim gave true; settling a row that is
 * not 'sending' changes nothing and still succeeds.
 */
#include "announcements/store/recipients.h"

namespace tavix::announcements {
namespace {

Result<RecipientView> read_recipient(sql::Row& row) {
  RecipientView view;
  std::string delivery;
  std::optional<std::string> contribution;
  std::optional<std::string> error;
  TRY(row.read(view.recipient.id, view.recipient.name, delivery, contribution, error));
  // Text wins if a row holds both text and error. With neither, the contribution keeps its
  // default, Waiting.
  if (contribution) {
    view.contribution = Contribution::ready(std::move(*contribution));
  } else if (error) {
    view.contribution = Contribution::failed(std::move(*error));
  }
  // Matching goes through stored_name(), because the database's 'not_sent' would not equal the
  // JSON name notSent. A spelling that matches no enum value makes the read fail instead of
  // falling back to a default.
  for (const auto& entry : enum_names(Delivery{})) {
    view.delivery = entry.value;
    if (stored_name(view.delivery) == delivery) return view;
  }
  return fail("invalid value {} for enum Delivery", json::write(delivery));
}

}  // namespace

std::string_view stored_name(Delivery delivery) {
  return delivery == Delivery::NotSent ? "not_sent" : name_of(delivery);
}

Result<std::vector<RecipientView>> load_recipients(sql::Executor& database,
                                                   std::string_view announcement_id) {
  std::vector<RecipientView> recipients;
  TRY(stored(database.for_each_row(
      "SELECT bot_id, name, delivery, contribution, error FROM announcement_recipients "
      "WHERE announcement_id = ? ORDER BY position",
      [&](sql::Row& row) -> Result<> {
        recipients.push_back(TRY(read_recipient(row)));
        return {};
      },
      announcement_id)));
  return recipients;
}

// If two callers try the same row, the first leaves it 'sending', so the second matches nothing
// and gets false.
Result<bool> claim_delivery(Announcements& announcements, std::string_view announcement_id,
                            std::string_view bot_id) {
  const auto changed = TRY(stored(
      announcements.database().execute("UPDATE announcement_recipients SET delivery = 'sending' "
                                       "WHERE announcement_id = ? AND bot_id = ? AND delivery = 'queued'",
                                       announcement_id, bot_id)));
  return changed == 1;
}

Result<> settle_delivery(Announcements& announcements, std::string_view announcement_id,
                         std::string_view bot_id, Delivery delivery, const Contribution& contribution) {
  TRY(stored(announcements.database().execute(
      "UPDATE announcement_recipients SET delivery = ?, contribution = ?, error = ? "
      "WHERE announcement_id = ? AND bot_id = ? AND delivery = 'sending'",
      stored_name(delivery), contribution.text, contribution.error, announcement_id, bot_id)));
  return {};
}

}  // namespace tavix::announcements
