#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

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
  if (secret.size() > max_secret_size) return;
  const std::unique_lock lock(mutex_);
  bool is_new = add(std::string(secret), stand_in);
  for (const auto word : text::split_whitespace(secret)) is_new |= add(std::string(word), stand_in);
  // Most secrets are learned again each time they are read.
  if (is_new) rebuild();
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

bool KnownSecrets::add(std::string secret, std::string_view stand_in) {
  if (secret.size() < min_secret_size) return false;
  bool is_new = false;
  // A stand-in that says what the secret is for is kept, whoever learns the secret later.
  const auto put = [&](std::string text) {
    auto [entry, added] = stand_ins_.try_emplace(std::move(text), stand_in);
    if (!added && stand_in != mark && entry->second != stand_in) {
      entry->second = stand_in;
      added = true;
    }
    is_new |= added;
  };
  // Events and stored records carry texts as JSON, where a quote or a backslash is written otherwise.
  if (auto escaped = as_in_json(secret); escaped != secret) put(std::move(escaped));
  put(std::move(secret));
  return is_new;
}

void KnownSecrets::rebuild() {
  states_.assign(1, State{});
  const auto child = [&](std::uint32_t state, unsigned char byte) -> std::uint32_t* {
    auto& next = states_[state].next;
    const auto found =
        std::ranges::lower_bound(next, byte, {}, &std::pair<unsigned char, std::uint32_t>::first);
    return found != next.end() && found->first == byte ? &found->second : nullptr;
  };
  for (const auto& entry : stand_ins_) {
    std::uint32_t state = 0;
    for (const unsigned char byte : entry.first) {
      if (const auto* existing = child(state, byte)) {
        state = *existing;
        continue;
      }
      const auto added = static_cast<std::uint32_t>(states_.size());
      states_.push_back({.depth = states_[state].depth + 1});
      auto& next = states_[state].next;
      next.insert(std::ranges::upper_bound(next, byte, {}, &std::pair<unsigned char, std::uint32_t>::first),
                  {byte, added});
      state = added;
    }
    states_[state].ends = &entry;
  }
  first_moves_.fill(0);
  for (const auto& [byte, state] : states_[0].next) first_moves_[byte] = state;
  first_byte_count_ = states_[0].next.size();
  for (std::size_t index = 0; index < std::min(first_byte_count_, max_swept_bytes); ++index)
    first_bytes_[index] = states_[0].next[index].first;
  // Breadth first, so that each state's ends are known before it.
  std::deque<std::uint32_t> waiting;
  for (const auto& [byte, state] : states_[0].next) waiting.push_back(state);
  while (!waiting.empty()) {
    const auto state = waiting.front();
    waiting.pop_front();
    for (const auto& [byte, next] : states_[state].next) {
      auto& reached = states_[next];
      reached.fallback = step(states_[state].fallback, byte);
      if (reached.ends == nullptr) reached.ends = states_[reached.fallback].ends;
      waiting.push_back(next);
    }
  }
}

std::uint32_t KnownSecrets::step(std::uint32_t state, unsigned char byte) const {
  for (; state != 0; state = states_[state].fallback) {
    const auto& next = states_[state].next;
    const auto found =
        std::ranges::lower_bound(next, byte, {}, &std::pair<unsigned char, std::uint32_t>::first);
    if (found != next.end() && found->first == byte) return found->second;
  }
  return first_moves_[byte];
}

std::size_t KnownSecrets::first_secret_byte(std::string_view text, std::size_t at) const {
  if (first_byte_count_ <= max_swept_bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    // A word holds a byte exactly where its exclusive or with that byte in every place holds a zero.
    const auto holds_one = [&](std::uint64_t word) {
      for (std::size_t index = 0; index < first_byte_count_; ++index) {
        const auto differs = word ^ (first_bytes_[index] * ones);
        if (((differs - ones) & ~differs & highs) != 0) return true;
      }
      return false;
    };
    for (std::uint64_t word = 0; at + sizeof word <= text.size(); at += sizeof word) {
      std::memcpy(&word, text.data() + at, sizeof word);
      if (holds_one(word)) break;
    }
  }
  while (at < text.size() && first_moves_[static_cast<unsigned char>(text[at])] == 0) ++at;
  return at;
}

std::uint32_t KnownSecrets::open_depth(std::uint32_t state) const {
  while (state != 0 && states_[state].next.empty()) state = states_[state].fallback;
  return states_[state].depth;
}

KnownSecrets::Search KnownSecrets::find_all(std::string_view text) const {
  Search search;
  std::optional<Found> best;  // the earliest and longest of the matches not yet final
  std::uint32_t state = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (state == 0 && !best) {
      at = first_secret_byte(text, at);
      if (at == text.size()) break;
    }
    state = step(state, static_cast<unsigned char>(text[at]));
    if (const auto* ends = states_[state].ends) {
      const auto begins = at + 1 - ends->first.size();
      if (!best || begins < best->at ||
          (begins == best->at && ends->first.size() > best->secret->first.size()))
        best = Found{begins, ends};
    }
    // A match is final once no secret still being read could begin where it does or before.
    if (best && at + 1 - open_depth(state) > best->at) {
      search.found.push_back(*best);
      // Read on from its end, so that no match overlaps it.
      at = best->at + best->secret->first.size() - 1;
      state = 0;
      best.reset();
    }
  }
  // A secret still being read may begin before the best match, which it would then replace.
  search.undecided = text.size() - open_depth(state);
  if (best) search.undecided = std::min(search.undecided, best->at);
  if (best) search.found.push_back(*best);
  return search;
}

void KnownSecrets::append_concealed(std::string_view text, const std::vector<Found>& found,
                                    std::string& shown) const {
  std::size_t done = 0;
  for (const auto& [at, secret] : found) {
    shown.append(text.substr(done, at - done)).append(secret->second);
    done = at + secret->first.size();
  }
  shown.append(text.substr(done));
}

std::string KnownSecrets::conceal(std::string_view text) const {
  const std::shared_lock lock(mutex_);
  const auto found = find_all(text).found;
  if (found.empty()) return std::string(text);
  std::string shown;
  append_concealed(text, found, shown);
  return shown;
}

std::size_t KnownSecrets::conceal_finished(std::string_view text, std::string& shown) const {
  const std::shared_lock lock(mutex_);
  auto search = find_all(text);
  // A match in the undecided tail may yet give way to a longer one: it waits with the tail.
  std::erase_if(search.found, [&](const Found& found) { return found.at >= search.undecided; });
  append_concealed(text.substr(0, search.undecided), search.found, shown);
  return search.undecided;
}

std::string_view KnownSecrets::first_bytes(std::string_view text, std::size_t size) const {
  auto cut = text::first_bytes(text, size).size();
  const std::shared_lock lock(mutex_);
  for (const auto& [at, secret] : find_all(text).found) {
    if (at >= cut) break;
    cut = std::max(cut, at + secret->first.size());
  }
  return text.substr(0, cut);
}

std::string_view KnownSecrets::last_bytes(std::string_view text, std::size_t size) const {
  auto cut = text.size() - text::last_bytes(text, size).size();
  const std::shared_lock lock(mutex_);
  for (const auto& [at, secret] : find_all(text).found) {
    if (at >= cut) break;
    if (at + secret->first.size() > cut) cut = at;
  }
  return text.substr(cut);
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
  std::uint32_t state = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (state == 0) {
      at = first_secret_byte(text, at);
      if (at == text.size()) break;
    }
    state = step(state, static_cast<unsigned char>(text[at]));
    if (states_[state].ends != nullptr) return true;
  }
  return false;
}

}  // namespace tavix
