// Every secret that the program holds for a peer, and the one filter that takes them out of what other
// programs say before it is stored, shown, logged, sent to a model or to the phone. The application has one,
// which the places that read or save a secret teach. Safe on any thread.
#pragma once

#include <cstddef>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>

#include <tavix/json/value.h>

namespace tavix {

class KnownSecrets {
 public:
  static constexpr std::string_view mark = "***";
  // Shorter values would be found all over an ordinary text, and are not taken out.
  static constexpr std::size_t min_secret_size = 8;

  // `stand_in` takes the secret's place, and that of each word of it, since of "Bearer TOKEN" a peer may
  // repeat only the token. A secret once learned is kept until the program ends, and a stand-in other than
  // `mark` replaces the one that it had.
  void learn(std::string_view secret, std::string_view stand_in = mark);
  // The texts of a JSON value, such as a saved sign-in, under every member whose name ends in "token",
  // "secret", "password" or "key", at any depth.
  void learn_secrets_of(const json::Value& value);

  std::string conceal(std::string_view text) const;
  // Every text and key of the value.
  json::Value conceal_value(const json::Value& value) const;
  bool appears_in(std::string_view text) const;
  // How many bytes at the end of `text` begin a secret, and so may not be shown before the next piece.
  std::size_t unfinished_size(std::string_view text) const;

 private:
  // Longer first, so that a secret is found before one with which it begins.
  struct LongerFirst {
    bool operator()(const std::string& left, const std::string& right) const {
      return left.size() != right.size() ? left.size() > right.size() : left < right;
    }
  };

  void add(std::string secret, std::string_view stand_in);

  mutable std::shared_mutex mutex_;
  std::map<std::string, std::string, LongerFirst> stand_ins_;  // by secret
};

}  // namespace tavix
