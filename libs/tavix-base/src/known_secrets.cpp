#include <algorithm>
#include <mutex>

#include <tavix/base/known_secrets.h>
#include <tavix/base/text.h>

namespace tavix {
namespace {

constexpr std::string_view secret_name_endings[] = {"token", "secret", "password", "key"};

bool names_a_secret(std::string_view name) {
  const auto lower = text::to_ascii_lower(name);
  return std::ranges::any_of(secret_name_endings, [&](auto ending) { return lower.ends_with(ending); });
}

// How a text looks inside a JSON string, without the quotes.
std::string as_in_json(std::string_view text) {
  const auto written = json::Value(text).dump();
  return written.substr(1, written.size() - 2);
}

}  // namespace

void KnownSecrets::learn(std::string_view secret, std::string_view stand_in) {
  const std::unique_lock lock(mutex_);
  add(std::string(secret), stand_in);
  for (const auto word : text::split_whitespace(secret)) add(std::string(word), stand_in);
}

void KnownSecrets::learn_secrets_of(const json::Value& value) {
  for (const auto& element : value.elements()) learn_secrets_of(element);
  if (!value.is_object()) return;
  for (const auto& [name, member] : value.members()) {
    const auto text = member.as_string();
    if (text && names_a_secret(name)) learn(*text);
    learn_secrets_of(member);
  }
}

void KnownSecrets::add(std::string secret, std::string_view stand_in) {
  if (secret.size() < min_secret_size) return;
  // A stand-in that says what the secret is for is kept, whoever learns the secret later.
  const auto put = [&](std::string text) {
    if (stand_in == mark)
      stand_ins_.try_emplace(std::move(text), stand_in);
    else
      stand_ins_.insert_or_assign(std::move(text), std::string(stand_in));
  };
  // Events and stored records carry texts as JSON, where a quote or a backslash is written otherwise.
  if (auto escaped = as_in_json(secret); escaped != secret) put(std::move(escaped));
  put(std::move(secret));
}

std::string KnownSecrets::conceal(std::string_view text) const {
  std::string shown(text);
  const std::shared_lock lock(mutex_);
  for (const auto& [secret, stand_in] : stand_ins_) {
    for (auto at = shown.find(secret); at != shown.npos; at = shown.find(secret, at + stand_in.size())) {
      shown.replace(at, secret.size(), stand_in);
    }
  }
  return shown;
}

json::Value KnownSecrets::conceal_value(const json::Value& value) const {
  if (const auto text = value.as_string()) return appears_in(*text) ? json::Value(conceal(*text)) : value;
  if (value.is_array()) {
    json::Array elements;
    for (const auto& element : value.elements()) elements.push_back(conceal_value(element));
    return elements;
  }
  if (value.is_object()) {
    json::Object members;
    for (const auto& [key, member] : value.members())
      members.insert_or_assign(conceal(key), conceal_value(member));
    return members;
  }
  return value;
}

bool KnownSecrets::appears_in(std::string_view text) const {
  const std::shared_lock lock(mutex_);
  return std::ranges::any_of(stand_ins_, [&](const auto& entry) { return text.contains(entry.first); });
}

std::size_t KnownSecrets::unfinished_size(std::string_view text) const {
  const std::shared_lock lock(mutex_);
  std::size_t longest = 0;
  for (const auto& [secret, stand_in] : stand_ins_) {
    // The earliest start that leaves a proper beginning of the secret is the longest such tail.
    const auto first = text.size() - std::min(text.size(), secret.size() - 1);
    for (auto at = text.find(secret.front(), first); at != text.npos;
         at = text.find(secret.front(), at + 1)) {
      if (std::string_view(secret).starts_with(text.substr(at))) {
        longest = std::max(longest, text.size() - at);
        break;
      }
    }
  }
  return longest;
}

}  // namespace tavix
