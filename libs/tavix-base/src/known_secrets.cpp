#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <ranges>

#include <tavix/base/known_secrets.h>
#include <tavix/base/secret_rules.h>
#include <tavix/base/text.h>

namespace tavix {
namespace {

// How a text looks inside a JSON string, without the quotes.
std::string as_in_json(std::string_view text) {
  // For a"b this gives a\"b, the form that would be met inside written JSON.
  const auto written = json::Value(text).dump();
  return written.substr(1, written.size() - 2);
}

// A stand-in that says what the secret is for is kept, whoever learns the secret later.
bool changes(const std::map<std::string, std::string>& stand_ins, const std::string& secret,
             std::string_view stand_in) {
  const auto found = stand_ins.find(secret);
  return found == stand_ins.end() || (stand_in != KnownSecrets::mark && found->second != stand_in);
}

void put(std::map<std::string, std::string>& stand_ins, std::string secret, std::string_view stand_in) {
  auto [entry, added] = stand_ins.try_emplace(std::move(secret), stand_in);
  if (!added && stand_in != KnownSecrets::mark) entry->second = stand_in;
}

// Learning on this thread goes to the innermost of these, if it is the filter's.
thread_local KnownSecrets::Batch* open_batch = nullptr;
// The filter whose kept secrets this thread is learning, whose conceals meanwhile do not learn them again.
thread_local const KnownSecrets* learning_kept = nullptr;

}  // namespace

void KnownSecrets::learn(std::string_view secret, std::string_view stand_in, secret_rules::Form form) {
  // A longer text is not learned at all, and of the parts found in a shorter one, those below
  // min_secret_size are passed over.
  if (secret.size() > max_secret_size) return;
  Learned learned;
  for (auto& text : secret_rules::secrets_in(secret, form)) {
    if (text.size() < min_secret_size) continue;
    // Events and stored records carry texts as JSON, where a quote or a backslash is written otherwise.
    if (auto escaped = as_in_json(text); escaped != text) learned.emplace_back(std::move(escaped), stand_in);
    learned.emplace_back(std::move(text), stand_in);
  }
  if (learned.empty()) return;
  for (auto* batch = open_batch; batch != nullptr; batch = batch->outer_) {
    // Batches of other filters may lie in between and are passed over. Without a batch of this
    // filter the tables are built at once.
    if (&batch->secrets_ != this) continue;
    std::ranges::move(learned, std::back_inserter(batch->learned_));
    return;
  }
  learn_now(learned);
}

void KnownSecrets::learn_now(const Learned& learned) {
  // Held to the end, because the new tables start from a copy of the current ones: of two learners
  // at once, one would otherwise lose its secrets.
  const std::scoped_lock one_learner(learning_);
  std::vector<std::unique_ptr<const Tables>> unread;
  {
    const std::scoped_lock lock(unread_mutex_);
    // Takes over the sets that no reader holds any more. They are freed when this call ends, so
    // that the cost falls on a learner and not on the last reader, and unread_mutex_ is held only
    // for the swap.
    unread.swap(unread_);
  }
  const auto known = tables();
  // Most secrets are learned again each time they are read.
  if (std::ranges::none_of(
          learned, [&](const auto& entry) { return changes(known->stand_ins, entry.first, entry.second); }))
    return;
  auto next = std::make_unique<Tables>();
  next->stand_ins = known->stand_ins;
  for (const auto& [secret, stand_in] : learned) put(next->stand_ins, secret, stand_in);
  // The automatons keep pointers to the entries of this map, so it must be complete before they
  // are built and must not change afterwards.
  next->forwards.build(next->stand_ins, false);
  next->backwards.build(next->stand_ins, true);
  if (while_building_) while_building_();
  // Dropping the last reference only queues the tables for the next learner. The deleter uses this
  // object, so no reference to tables may outlive it.
  std::shared_ptr<const Tables> built(next.release(), [this](const Tables* tables) {
    const std::scoped_lock lock(unread_mutex_);
    unread_.emplace_back(tables);
  });
  const std::unique_lock lock(mutex_);
  // The old tables leave in `built`, which is destroyed after the lock is released, so readers do
  // not wait for that.
  tables_.swap(built);
}

// The copied pointer keeps the tables alive during a search. Whoever uses a Found must still hold
// it, since a Found points into their map.
std::shared_ptr<const KnownSecrets::Tables> KnownSecrets::tables() const {
  const std::shared_lock lock(mutex_);
  return tables_;
}

// Joins a list that belongs to the thread, so batches must end on the thread that began them and
// in reverse order.
KnownSecrets::Batch::Batch(KnownSecrets& secrets) : secrets_(secrets), outer_(open_batch) {
  open_batch = this;
}

// Not with those of an outer batch: what waits for an inner one, such as every reader of the stored secrets'
// key, goes on once it ends.
KnownSecrets::Batch::~Batch() {
  open_batch = outer_;
  if (!learned_.empty()) secrets_.learn_now(learned_);
}

void KnownSecrets::learn_secrets_of(const json::Value& value, std::string_view label) {
  // Lets all secrets of the value share one rebuilding of the tables.
  const Batch batch(*this);
  learn_members_of(value, label);
}

void KnownSecrets::learn_members_of(const json::Value& value, std::string_view label) {
  // elements() is empty for anything but an array, so this function can be called on a value of
  // any kind.
  for (const auto& element : value.elements()) learn_members_of(element, label);
  if (!value.is_object()) return;
  for (const auto& [name, member] : value.members()) {
    const auto text = member.as_string();
    if (text && secret_rules::names_a_secret(name)) {
      learn(*text, mark, secret_rules::form_of(name));
      if (!label.empty()) this->label(*text, std::string(label));
    }
    learn_members_of(member, label);
  }
}

// Builds a tree in which a state stands for the beginning of some secret, with 0 as the empty one,
// and then links each state to its fallback: the longest proper ending of its text that also
// begins a secret. With the secrets abcd and bc, the state for abc falls back to the one for bc
// and takes over its end, so bc is noticed inside abc.
void KnownSecrets::Automaton::build(const std::map<std::string, std::string>& secrets, bool backwards) {
  states.assign(1, State{});
  std::size_t bytes = 0;
  for (const auto& entry : secrets) bytes += entry.first.size();
  // One state per byte, plus the root, is the most that can be needed: ab and ac reserve 5 and use
  // 4, since they share the a.
  states.reserve(bytes + 1);
  const auto child = [&](std::uint32_t state, unsigned char byte) -> std::uint32_t* {
    auto& next = states[state].next;
    const auto found =
        std::ranges::lower_bound(next, byte, {}, &std::pair<unsigned char, std::uint32_t>::first);
    return found != next.end() && found->first == byte ? &found->second : nullptr;
  };
  for (const auto& entry : secrets) {
    std::uint32_t state = 0;
    const auto add_byte = [&](unsigned char byte) {
      if (const auto* existing = child(state, byte)) {
        state = *existing;
        return;
      }
      const auto added = static_cast<std::uint32_t>(states.size());
      states.push_back({.depth = states[state].depth + 1});
      auto& next = states[state].next;
      // Keeps the moves sorted by byte, which the binary searches here and in step() depend on.
      next.insert(std::ranges::upper_bound(next, byte, {}, &std::pair<unsigned char, std::uint32_t>::first),
                  {byte, added});
      state = added;
    };
    if (backwards)
      std::ranges::for_each(entry.first | std::views::reverse, add_byte);
    else
      std::ranges::for_each(entry.first, add_byte);
    states[state].ends = &entry;
  }
  first_moves.fill(0);
  // Here 0 means that no secret begins with the byte, which is unambiguous because no move leads
  // back to the root.
  for (const auto& [byte, state] : states[0].next) first_moves[byte] = state;
  first_byte_count = states[0].next.size();
  for (std::size_t index = 0; index < std::min(first_byte_count, max_swept_bytes); ++index)
    first_bytes[index] = states[0].next[index].first;
  // Breadth first, so that each state's ends are known before it.
  std::deque<std::uint32_t> waiting;
  for (const auto& [byte, state] : states[0].next) waiting.push_back(state);
  std::size_t moves = 0;
  while (!waiting.empty()) {
    const auto state = waiting.front();
    waiting.pop_front();
    for (const auto& [byte, next] : states[state].next) {
      auto& reached = states[next];
      // The parent's fallback is shallower and already linked, so stepping on from it with the
      // same byte finds the longest ending that fits.
      reached.fallback = step(states[state].fallback, byte, moves);
      // A secret that is complete here itself is longer than one taken from the fallback, so it
      // has precedence.
      if (reached.ends == nullptr) reached.ends = states[reached.fallback].ends;
      waiting.push_back(next);
    }
  }
}

// Follows fallbacks until a state can take the byte; at the root a table answers at once. A
// fallback makes the state shallower and a byte deepens it by at most one, so reading a text from
// the root takes at most two moves per byte on the whole.
std::uint32_t KnownSecrets::Automaton::step(std::uint32_t state, unsigned char byte,
                                            std::size_t& moves) const {
  for (; state != 0; state = states[state].fallback) {
    ++moves;
    const auto& next = states[state].next;
    const auto found =
        std::ranges::lower_bound(next, byte, {}, &std::pair<unsigned char, std::uint32_t>::first);
    if (found != next.end() && found->first == byte) return found->second;
  }
  ++moves;
  return first_moves[byte];
}

// Used at the root to jump to the next byte that can begin a secret; gives the text's size if
// there is none. When few different bytes begin secrets, eight bytes are tested at a time,
// otherwise one.
std::size_t KnownSecrets::Automaton::first_secret_byte(std::string_view text, std::size_t at) const {
  if (first_byte_count <= max_swept_bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    // A word holds a byte exactly where its exclusive or with that byte in every place holds a zero.
    const auto holds_one = [&](std::uint64_t word) {
      for (std::size_t index = 0; index < first_byte_count; ++index) {
        const auto differs = word ^ (first_bytes[index] * ones);
        // A zero byte borrows when 1 is taken from it, which sets its high bit: for 41 against 41
        // the difference is 00 and becomes FF. For 42 it is 03 and becomes 02, so nothing is
        // reported.
        if (((differs - ones) & ~differs & highs) != 0) return true;
      }
      return false;
    };
    for (std::uint64_t word = 0; at + sizeof word <= text.size(); at += sizeof word) {
      // Copied, because the place in the text need not be aligned for a word.
      std::memcpy(&word, text.data() + at, sizeof word);
      // Only tells that the word contains such a byte; the loop below finds which one, and also
      // reads the last bytes that fill no word.
      if (holds_one(word)) break;
    }
  }
  while (at < text.size() && first_moves[static_cast<unsigned char>(text[at])] == 0) ++at;
  return at;
}

// Tells how many of the last bytes could still grow into a secret. With abc and bcd, the state
// after abc leads nowhere, but its fallback bc does, so the answer is 2.
std::uint32_t KnownSecrets::Automaton::open_depth(std::uint32_t state) const {
  while (state != 0 && states[state].next.empty()) state = states[state].fallback;
  return states[state].depth;
}

// Two readings, each of every byte once. The first, forwards, tells whether any secret is there, and where
// the end begins that a later piece could make part of one. Only then the second, backwards, finds the
// longest secret that begins at each place, so that the leftmost and longest are chosen without reading any
// part of the text again, however the secrets overlap.
KnownSecrets::Search KnownSecrets::find_all(const Tables& tables, std::string_view text, bool whole) {
  const auto& forwards = tables.forwards;
  const auto& backwards = tables.backwards;
  Search search;
  bool any = false;
  std::uint32_t state = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (state == 0) {
      at = forwards.first_secret_byte(text, at);
      if (at == text.size()) break;
    }
    state = forwards.step(state, static_cast<unsigned char>(text[at]), search.moves);
    if (forwards.states[state].ends != nullptr) {
      any = true;
      // A whole text has no open end to measure, so the first hit settles that the second reading
      // is needed.
      if (whole) break;
    }
  }
  const auto open = whole ? text.size() : text.size() - forwards.open_depth(state);
  search.undecided = open;
  if (!any) return search;

  std::vector<Found> beginning;  // from the text's end to its start
  state = 0;
  for (std::size_t at = text.size(); at-- > 0;) {
    if (state == 0) {
      while (at > 0 && backwards.first_moves[static_cast<unsigned char>(text[at])] == 0) --at;
      if (backwards.first_moves[static_cast<unsigned char>(text[at])] == 0) break;
    }
    state = backwards.step(state, static_cast<unsigned char>(text[at]), search.moves);
    // Read backwards, a secret is complete at its first byte, so `at` is where it begins, and
    // `ends` is the longest one beginning there.
    if (const auto* ends = backwards.states[state].ends) beginning.push_back({at, ends});
  }
  std::size_t done = 0;
  for (const auto& found : beginning | std::views::reverse) {
    // Begins inside a secret already chosen.
    if (found.at < done) continue;
    // A secret that begins in the open end may yet give way to a longer one.
    if (found.at >= open) break;
    search.found.push_back(found);
    done = found.at + found.secret->first.size();
  }
  // A chosen secret may reach into the open end. With abc and cd in the text xabc, the open end
  // starts at 3 because of the c, but abc is taken from 1 to 4, so everything up to 4 is decided.
  search.undecided = std::max(open, done);
  return search;
}

// Expects the places in ascending order and without overlap, as find_all() gives them.
void KnownSecrets::append_concealed(std::string_view text, const std::vector<Found>& found,
                                    std::string& shown) {
  std::size_t done = 0;
  for (const auto& [at, secret] : found) {
    shown.append(text.substr(done, at - done)).append(secret->second);
    done = at + secret->first.size();
  }
  shown.append(text.substr(done));
}

// Runs the callback until it once reports success; after a failure a later call tries again. The
// callback may itself conceal something, and the check of learning_kept then keeps it from being
// entered again on this thread.
void KnownSecrets::learn_kept() const {
  if (!learn_kept_ || kept_learned_ || learning_kept == this) return;
  // Restored afterwards, because the callback of one filter may be running inside that of another.
  const auto* const outer = learning_kept;
  learning_kept = this;
  const bool learned = learn_kept_();
  learning_kept = outer;
  if (learned) kept_learned_ = true;
  kept_tried_ = true;
}

// Unlike learn_kept(), this does not try again after a failed attempt, so concealing does not
// repeat the callback each time.
void KnownSecrets::learn_kept_first() const {
  if (!conceals_learn_kept_ || kept_tried_ || kept_learned_ || !learn_kept_ || learning_kept == this) return;
  learn_kept();
}

std::string KnownSecrets::conceal(std::string_view text) const {
  learn_kept_first();
  return conceal_known(text);
}

// Searches with the tables as they are and does not run the callback for kept secrets.
std::string KnownSecrets::conceal_known(std::string_view text) const {
  const auto tables = this->tables();
  const auto found = find_all(*tables, text, true).found;
  if (found.empty()) return std::string(text);
  std::string shown;
  append_concealed(text, found, shown);
  return shown;
}

// Returns how many bytes of `text` were dealt with. The caller must pass the rest again, followed
// by what comes next, because a secret may have begun there.
std::size_t KnownSecrets::conceal_finished(std::string_view text, std::string& shown) const {
  learn_kept_first();
  const auto tables = this->tables();
  const auto search = find_all(*tables, text, false);
  append_concealed(text.substr(0, search.undecided), search.found, shown);
  return search.undecided;
}

std::string_view KnownSecrets::first_bytes(std::string_view text, std::size_t size) const {
  auto cut = text::first_bytes(text, size).size();
  const auto tables = this->tables();
  for (const auto& [at, secret] : find_all(*tables, text, true).found) {
    if (at >= cut) break;
    // A secret across the cut is included whole, so the result may be longer than `size`: a cut at
    // 10 through a secret of 6 bytes at 8 moves to 14.
    cut = std::max(cut, at + secret->first.size());
  }
  return text.substr(0, cut);
}

std::string_view KnownSecrets::last_bytes(std::string_view text, std::size_t size) const {
  auto cut = text.size() - text::last_bytes(text, size).size();
  const auto tables = this->tables();
  for (const auto& [at, secret] : find_all(*tables, text, true).found) {
    if (at >= cut) break;
    // Here the cut moves back to the secret's start: with 20 bytes and a cut at 15, a secret of 6
    // bytes at 12 moves it to 12. The next place then lies beyond the cut and ends the loop.
    if (at + secret->first.size() > cut) cut = at;
  }
  return text.substr(cut);
}

// Continues from the state in which the previous piece ended, so a secret divided between pieces
// is still noticed and bytes already read are not read again.
void KnownSecrets::Stream::read_on() {
  const auto& forwards = tables_->forwards;
  for (std::size_t at = read_; at < held_.size(); ++at) {
    if (state_ == 0) {
      at = forwards.first_secret_byte(held_, at);
      if (at == held_.size()) break;
    }
    state_ = forwards.step(state_, static_cast<unsigned char>(held_[at]), moves_);
    if (const auto* ends = forwards.states[state_].ends)
      first_found_ = std::min(first_found_, at + 1 - ends->first.size());
  }
  read_ = held_.size();
}

std::string KnownSecrets::Stream::add(std::string_view piece) {
  secrets_.learn_kept_first();
  // Below this, what is held back is read again with each piece; above it, only once at least half of it
  // can be decided, so that each byte is read again a bounded number of times.
  constexpr std::size_t reread_size = 4096;
  // States are indexes into one set of tables and mean nothing in another, so what is held is read
  // anew from the root.
  if (auto tables = secrets_.tables(); tables != tables_) {
    tables_ = std::move(tables);
    read_ = 0;
    state_ = 0;
    first_found_ = std::string::npos;
  }
  const auto& forwards = tables_->forwards;
  held_ += piece;
  read_on();
  const auto open = held_.size() - forwards.open_depth(state_);
  std::string shown;
  // The first secret begins before the open end, so it can be decided now.
  if (first_found_ < open && (held_.size() <= reread_size || 2 * open >= held_.size())) {
    const auto search = find_all(*tables_, held_, false);
    moves_ += search.moves;
    append_concealed(std::string_view(held_).substr(0, search.undecided), search.found, shown);
    held_.erase(0, search.undecided);
    // The rest starts afresh, because the old state may have described bytes that were just
    // removed.
    read_ = 0;
    state_ = 0;
    first_found_ = std::string::npos;
    read_on();
    return shown;
  }
  // Up to the first secret found, or to what a later piece could make one, nothing is hidden.
  const auto plain = std::min(open, first_found_);
  // Everything before `plain` is given out unchanged; a secret that cannot be decided yet stays in
  // held_ from its first byte.
  shown.assign(held_, 0, plain);
  held_.erase(0, plain);
  read_ = held_.size();
  if (first_found_ != std::string::npos) first_found_ -= plain;
  // A state must describe an ending of held_, so one deeper than what is left gives way to its
  // fallbacks.
  while (state_ != 0 && forwards.states[state_].depth > held_.size())
    state_ = forwards.states[state_].fallback;
  return shown;
}

std::string KnownSecrets::Stream::finish() {
  // No more pieces can come, so what was held back is searched as a whole text.
  auto rest = secrets_.conceal(held_);
  held_.clear();
  read_ = 0;
  state_ = 0;
  first_found_ = std::string::npos;
  return rest;
}

std::size_t KnownSecrets::moves_to_conceal(std::string_view text) const {
  const auto tables = this->tables();
  // Searched as an unfinished text, so that the first reading does not stop at the first secret.
  return find_all(*tables, text, false).moves;
}

json::Value KnownSecrets::conceal_value(const json::Value& value) const {
  learn_kept_first();
  if (const auto text = value.as_string()) return appears_in(*text) ? json::Value(conceal(*text)) : value;
  // A PIN of digits is read as a number.
  if (value.as_double()) {
    const auto written = value.dump();
    return appears_in(written) ? json::Value(conceal(written)) : value;
  }
  if (value.is_array()) {
    json::Array elements;
    for (const auto& element : value.elements()) elements.push_back(conceal_value(element));
    return elements;
  }
  if (value.is_object()) {
    json::Object members;
    // Keys are concealed as well as values. If two become equal, the later member is kept.
    for (const auto& [key, member] : value.members())
      members.insert_or_assign(conceal(key), conceal_value(member));
    return members;
  }
  return value;
}

std::string KnownSecrets::conceal_json(std::string_view json_text) const {
  auto concealed = conceal(json_text);
  if (concealed.size() == json_text.size() && concealed == json_text) return concealed;
  if (json::parse(concealed)) return concealed;
  const auto value = json::parse(json_text);
  return value ? conceal_value(*value).dump() : concealed;
}

// Places are counted in bytes of the text as given, not of the concealed one.
std::vector<KnownSecrets::Place> KnownSecrets::places_in(std::string_view text) const {
  learn_kept_first();
  std::vector<Place> places;
  const auto tables = this->tables();
  for (const auto& [at, secret] : find_all(*tables, text, true).found)
    places.push_back({.at = at, .size = secret->first.size(), .stand_in = secret->second});
  return places;
}

std::vector<std::string> KnownSecrets::stand_ins() const {
  std::vector<std::string> found;
  const auto tables = this->tables();
  for (const auto& [secret, stand_in] : tables->stand_ins) found.push_back(stand_in);
  std::ranges::sort(found);
  const auto [first, last] = std::ranges::unique(found);
  found.erase(first, last);
  return found;
}

std::size_t KnownSecrets::number_of(std::string_view secret, std::string_view stand_in) const {
  const std::scoped_lock lock(numbers_mutex_);
  if (const auto found = numbers_.find(secret); found != numbers_.end()) return found->second;
  auto last = last_numbers_.find(stand_in);
  if (last == last_numbers_.end()) last = last_numbers_.emplace(std::string(stand_in), 0).first;
  return numbers_.emplace(std::string(secret), ++last->second).first->second;
}

// Gives no new number; 0 means none was given, which no real number can be.
std::size_t KnownSecrets::number_given(std::string_view secret) const {
  const std::scoped_lock lock(numbers_mutex_);
  const auto found = numbers_.find(secret);
  return found == numbers_.end() ? 0 : found->second;
}

void KnownSecrets::label(std::string_view secret, std::string label) {
  const std::scoped_lock lock(numbers_mutex_);
  labels_.insert_or_assign(std::string(secret), std::move(label));
}

std::string KnownSecrets::label_of(std::string_view secret) const {
  const std::scoped_lock lock(numbers_mutex_);
  const auto found = labels_.find(secret);
  return found == labels_.end() ? std::string() : found->second;
}

// The first reading of find_all() alone, stopped at the first hit, so nothing is collected or
// copied.
bool KnownSecrets::appears_in(std::string_view text) const {
  learn_kept_first();
  const auto tables = this->tables();
  const auto& forwards = tables->forwards;
  std::uint32_t state = 0;
  std::size_t moves = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (state == 0) {
      at = forwards.first_secret_byte(text, at);
      if (at == text.size()) break;
    }
    state = forwards.step(state, static_cast<unsigned char>(text[at]), moves);
    if (forwards.states[state].ends != nullptr) return true;
  }
  return false;
}

}  // namespace tavix
