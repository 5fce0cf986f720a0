// Every secret that the program holds for a peer, and the one filter that takes them out of what other
// programs say before it is stored, shown, logged, sent to a model or to the phone. The application has one,
// which the places that read or save a secret teach. Safe on any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tavix/base/secret_rules.h>
#include <tavix/json/value.h>

namespace tavix {

class KnownSecrets {
  struct Tables;

 public:
  static constexpr std::string_view mark = "***";
  // Shorter values would be found all over an ordinary text, and are not taken out.
  static constexpr std::size_t min_secret_size = 8;
  // No key, token or password is longer: a longer value is not learned, so that a value pasted by mistake
  // does not make every text that the program shows slow to clear.
  static constexpr std::size_t max_secret_size = 16 * 1024;

  // Learns what of the value is a secret by the rules of `secret_rules::secrets_in`: the value whole, unless
  // it is a path, an address without credentials, an ordinary word or too plain to be a key, and each of its
  // words that looks like a key alone, since of "Bearer TOKEN" a peer may repeat only the token. `stand_in`
  // takes the place of each. A secret once learned is kept until the program ends, and a stand-in other than
  // `mark` replaces the one that it had. `form` is what the value's place says of it: a password's, a
  // cookie's (`secret_rules::Form`). Once it returns, every search finds the secret; a search that runs
  // meanwhile, on another thread, goes on with what was known before and does not wait, since the new search
  // is built aside and only then put in its place.
  void learn(std::string_view secret, std::string_view stand_in = mark,
             secret_rules::Form form = secret_rules::Form::Secret);
  // The texts of a JSON value, such as a saved sign-in, under every member whose name marks a secret
  // (`secret_rules::names_a_secret`), at any depth, each in the form that its name says, in one batch.
  // Each is given `label` (`label()`), when it is not empty.
  void learn_secrets_of(const json::Value& value, std::string_view label = {});

  // While one lives, what its thread teaches the filter is learned when it ends, with one new search for all
  // of it: learned one by one, each secret would build a search of all that is known. Until then, no search
  // finds them, on this thread either. One inside another learns its own as it ends.
  class Batch {
   public:
    explicit Batch(KnownSecrets& secrets);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    friend class KnownSecrets;

    KnownSecrets& secrets_;
    Batch* const outer_;
    std::vector<std::pair<std::string, std::string>> learned_;  // secret, stand-in
  };

  // What makes every secret that the program keeps known, which may wait for the keyring but never asks to
  // unlock it, and tells whether they all are. Set once, before any other thread uses the filter.
  void learn_kept_with(std::function<bool()> learn_kept) { learn_kept_ = std::move(learn_kept); }
  // Calls it, if it is set, unless it has answered true. Each road that asks a model or answers a tool calls
  // it first, so that one that could not learn them all before tries again.
  void learn_kept() const;
  // From now on, every conceal calls it too, before its search, until a first attempt has ended, so that what
  // a peer says before any turn (a mail, a server's notice) is concealed with them known: a conceal on
  // another thread meanwhile waits for that learning, where the keyring gives the key, and one that the
  // learning itself runs, on its own thread, goes on with what is known. Not while the program is put
  // together, when not all that teaches the hook is in place yet.
  void learn_kept_before_conceals() { conceals_learn_kept_ = true; }
  // `conceal` without learning what is kept first: for the log, whose lines are written under its own lock
  // and others', and to which the learning itself writes.
  std::string conceal_known(std::string_view text) const;
  // Called on the learning thread while it builds a new search, outside the lock that searches take: for
  // tests. Set before any other thread uses the filter.
  void while_building(std::function<void()> hook) { while_building_ = std::move(hook); }

  std::string conceal(std::string_view text) const;
  // Every text and key of the value, and a number whose digits hold a secret, which becomes a text.
  json::Value conceal_value(const json::Value& value) const;
  // A JSON text, concealed as a text; where that would leave it no longer JSON (a secret of digits inside a
  // number), concealed as a value and written again.
  std::string conceal_json(std::string_view json_text) const;
  bool appears_in(std::string_view text) const;
  // Where `conceal` finds secrets in a text: each place, in order, with its secret's stand-in.
  struct Place {
    std::size_t at;
    std::size_t size;
    std::string stand_in;
  };
  std::vector<Place> places_in(std::string_view text) const;
  // The stand-ins that the known secrets take, each once, in byte order.
  std::vector<std::string> stand_ins() const;
  // The number of a secret's numbered stand-in (`***3***`, `${NAME#3}`), given the first time it is asked
  // for, from 1 on among the secrets of its stand-in, and the same for as long as the program runs: so a
  // numbered stand-in that the model read long ago still names its own value.
  std::size_t number_of(std::string_view secret, std::string_view stand_in) const;
  // The number given to the secret, 0 while it has none.
  std::size_t number_given(std::string_view secret) const;
  // What a secret is, where its source has a name ("the key of provider OpenAI"), so that a person asked to
  // let it go out is told which it is: said by whoever learns it, kept for the program's life, the last one
  // said counting. Never the value itself.
  void label(std::string_view secret, std::string label);
  // Empty for none.
  std::string label_of(std::string_view secret) const;
  // For a text that arrives in pieces: appends to `shown` the concealed beginning of `text` that no later
  // piece can change, and gives the size of that beginning. What is left may belong to a secret that the
  // next piece completes (the beginning of one, or a whole one inside or at the start of a longer one), and
  // so may not be shown, nor concealed, before it.
  std::size_t conceal_finished(std::string_view text, std::string& shown) const;
  // At most `size` bytes from the start or the end, cut on a character boundary and never inside a known
  // secret: one that the cut would split is kept whole, and the part is longer by less than its size. Only
  // a secret that lies whole in `text` is known to be one, so a text that was already cut keeps
  // max_secret_size bytes beyond the part that is kept: after it for the start, before it for the end.
  std::string_view first_bytes(std::string_view text, std::size_t size) const;
  std::string_view last_bytes(std::string_view text, std::size_t size) const;
  // The same part, concealed.
  std::string conceal_first_bytes(std::string_view text, std::size_t size) const {
    return conceal(first_bytes(text, size));
  }
  std::string conceal_last_bytes(std::string_view text, std::size_t size) const {
    return conceal(last_bytes(text, size));
  }
  // A text that arrives in pieces, such as a streamed reply, concealed as it comes: each piece gives the
  // concealed text before it that no later piece can change, as `conceal_finished` tells. However the text
  // is cut, each byte is read a bounded number of times, where `conceal_finished` reads again what it held
  // back. Secrets learned meanwhile count from the next piece on. For one thread at a time.
  class Stream {
   public:
    explicit Stream(const KnownSecrets& secrets) : secrets_(secrets) {}

    std::string add(std::string_view piece);
    // What was held back, once the text has ended.
    std::string finish();
    std::size_t moves() const { return moves_; }

   private:
    void read_on();

    const KnownSecrets& secrets_;
    // What the states below belong to; held, so that it is not another one at the same address.
    std::shared_ptr<const Tables> tables_;
    std::string held_;
    std::size_t read_ = 0;  // of held_, by the forward reading
    std::uint32_t state_ = 0;
    std::size_t first_found_ = std::string::npos;  // where the earliest secret found in held_ begins
    std::size_t moves_ = 0;
  };

  // The moves of the search that `conceal_finished` takes for the text: no more than a few for each byte,
  // however many secrets are known and however they overlap.
  std::size_t moves_to_conceal(std::string_view text) const;

 private:
  using Entry = std::pair<const std::string, std::string>;
  // One state of a search, which reads a text once whatever the number of secrets: the secrets' beginnings
  // form a tree, and each state knows the longest of its own ends that begins a secret.
  struct State {
    std::vector<std::pair<unsigned char, std::uint32_t>> next;  // by byte, sorted
    std::uint32_t fallback = 0;
    std::uint32_t depth = 0;
    // The longest secret that ends here, as the state itself or one of its ends, if any.
    const Entry* ends = nullptr;
  };
  struct Automaton {
    std::vector<State> states = std::vector<State>(1);
    // The first state's moves by byte, 0 for none. Nearly every byte of a text begins no secret and is read
    // there, so it takes one look-up rather than a search.
    std::array<std::uint32_t, 256> first_moves{};
    // The bytes that begin a secret, while they are few enough to look for eight bytes of a text at a time.
    static constexpr std::size_t max_swept_bytes = 4;
    std::array<unsigned char, max_swept_bytes> first_bytes{};
    std::size_t first_byte_count = 0;  // above max_swept_bytes when there are more

    // Of the secrets read forwards, or backwards from their ends.
    void build(const std::map<std::string, std::string>& secrets, bool backwards);
    std::uint32_t step(std::uint32_t state, unsigned char byte, std::size_t& moves) const;
    // From `at` on, the first place whose byte begins a secret, or the text's end.
    std::size_t first_secret_byte(std::string_view text, std::size_t at) const;
    // The length of the longest end of the state that a further byte could make a longer secret.
    std::uint32_t open_depth(std::uint32_t state) const;
  };
  // What one search reads; never changed once it is in use.
  struct Tables {
    std::map<std::string, std::string> stand_ins;  // by secret
    Automaton forwards;
    // Read from a text's end, it tells the longest secret that begins at each place.
    Automaton backwards;
  };
  struct Found {
    std::size_t at;
    const Entry* secret;
  };
  struct Search {
    std::vector<Found> found;
    std::size_t undecided = 0;  // where the text begins that a following piece could make a secret
    std::size_t moves = 0;
  };

  using Learned = std::vector<std::pair<std::string, std::string>>;  // secret, stand-in

  // Builds the search for what is known and what is learned, when that is more, and puts it in place.
  void learn_now(const Learned& learned);
  void learn_members_of(const json::Value& value, std::string_view label);
  // What a search reads, held for as long as it uses what it found, which points into them.
  std::shared_ptr<const Tables> tables() const;
  // Leftmost first and, of those, the longest; none overlaps the one before. Unless `whole`, a secret that
  // begins where a following piece could still make a longer one is left undecided.
  static Search find_all(const Tables& tables, std::string_view text, bool whole);
  static void append_concealed(std::string_view text, const std::vector<Found>& found, std::string& shown);

  std::mutex learning_;  // one learner builds at a time
  // Tables that nothing reads any more. The next learner frees them, rather than a search that let them go
  // last, whose caller would wait for it. Before `tables_`, which gives them here as it goes.
  std::mutex unread_mutex_;
  std::vector<std::unique_ptr<const Tables>> unread_;
  // Guards only the pointer: a search takes the tables and reads them without it.
  mutable std::shared_mutex mutex_;
  std::shared_ptr<const Tables> tables_ = std::make_shared<const Tables>();
  // Before the search of each conceal: the first attempt to learn what is kept, unless it has ended.
  void learn_kept_first() const;

  std::function<bool()> learn_kept_;
  mutable std::atomic<bool> kept_learned_ = false;  // the hook has answered true
  mutable std::atomic<bool> kept_tried_ = false;    // an attempt has ended
  std::atomic<bool> conceals_learn_kept_ = false;
  std::function<void()> while_building_;
  mutable std::mutex numbers_mutex_;                                      // and the labels
  std::map<std::string, std::string, std::less<>> labels_;                // by secret
  mutable std::map<std::string, std::size_t, std::less<>> numbers_;       // by secret
  mutable std::map<std::string, std::size_t, std::less<>> last_numbers_;  // by stand-in
};

}  // namespace tavix
