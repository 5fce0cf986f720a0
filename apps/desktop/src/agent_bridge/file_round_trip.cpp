#include "agent_bridge/file_round_trip.h"

#include <algorithm>
#include <deque>
#include <map>
#include <ranges>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include <tavix/base/text.h>

namespace tavix::agent_bridge {
namespace {

constexpr std::size_t max_quoted_line = 120;
constexpr std::size_t max_number_digits = 9;

bool is_variable(std::string_view stand_in) {
  return stand_in.size() > 2 && stand_in.starts_with("${") && stand_in.ends_with('}');
}

std::string numbered(std::string_view stand_in, std::size_t number) {
  if (is_variable(stand_in)) return fmt::format("{}#{}}}", stand_in.substr(0, stand_in.size() - 1), number);
  return fmt::format("{}{}{}", stand_in, number, stand_in);
}

// One stand-in in a text: where it is, its plain form, and its number, 0 for the plain form.
struct Token {
  std::size_t at;
  std::size_t size;
  std::string_view plain;
  std::size_t number = 0;
};

// A file as it is shown: its distinct secrets, the stand-in that each takes in it, and where they are.
struct FileView {
  std::string text;
  std::vector<std::string> secrets;
  std::vector<std::string> plain;              // the stand-in that the filter gives each
  std::vector<std::size_t> number;             // its lasting number, 0 while it has none
  std::set<std::string, std::less<>> plains;   // of all of them, each once
  std::set<std::string, std::less<>> literal;  // of those, the ones that the file holds as text
  std::vector<Token> tokens;                   // in `text`
  std::vector<std::size_t> of_token;           // the secret of each
  // Every stand-in of `text` is read back at its place; otherwise no stand-in can be put back without doubt.
  bool readable = true;
};

// The number written at `first` and closed by `closing`, or 0, with where the closing ends.
std::pair<std::size_t, std::size_t> number_at(std::string_view text, std::size_t first,
                                              std::string_view closing) {
  auto digits = first;
  while (digits < text.size() && digits - first < max_number_digits && text[digits] >= '0' &&
         text[digits] <= '9')
    ++digits;
  if (digits == first || text[first] == '0' || text.substr(digits, closing.size()) != closing) return {0, 0};
  std::size_t number = 0;
  for (auto i = first; i < digits; ++i) number = number * 10 + static_cast<std::size_t>(text[i] - '0');
  return {number, digits + closing.size()};
}

// The stand-ins of the file's secrets in a text, leftmost first and, of those, the longest: each numbered
// one, and each plain one but those that the file holds as text, which are its own text and stand for none.
std::vector<Token> tokens_in(const FileView& view, std::string_view text) {
  std::vector<Token> found;
  for (const std::string_view plain : view.plains) {
    const bool literal = view.literal.contains(plain);
    if (is_variable(plain)) {
      const auto head = std::string(plain.substr(0, plain.size() - 1)) + "#";
      for (auto at = text.find(head); at != std::string_view::npos; at = text.find(head, at + 1)) {
        if (const auto [number, end] = number_at(text, at + head.size(), "}"); number > 0)
          found.push_back({at, end - at, plain, number});
      }
      if (literal) continue;
      for (auto at = text.find(plain); at != std::string_view::npos; at = text.find(plain, at + 1))
        found.push_back({at, plain.size(), plain});
      continue;
    }
    for (auto at = text.find(plain); at != std::string_view::npos; at = text.find(plain, at + 1)) {
      if (const auto [number, end] = number_at(text, at + plain.size(), plain); number > 0)
        found.push_back({at, end - at, plain, number});
      else if (!literal)
        found.push_back({at, plain.size(), plain});
    }
  }
  std::ranges::sort(
      found, [](const Token& a, const Token& b) { return a.at != b.at ? a.at < b.at : a.size > b.size; });
  std::vector<Token> taken;
  for (auto& token : found) {
    if (!taken.empty() && token.at < taken.back().at + taken.back().size) continue;
    taken.push_back(token);
  }
  return taken;
}

FileView view_of(const KnownSecrets& secrets, std::string_view content) {
  FileView view;
  const auto places = secrets.places_in(content);
  if (places.empty()) {
    view.text = content;
    return view;
  }
  std::unordered_map<std::string_view, std::size_t> index;  // by secret
  for (const auto& place : places) {
    const auto secret = content.substr(place.at, place.size);
    const auto [entry, added] = index.try_emplace(secret, view.secrets.size());
    if (added) {
      view.secrets.emplace_back(secret);
      view.plain.push_back(place.stand_in);
    }
    view.of_token.push_back(entry->second);
  }
  // A stand-in that two values take, or that the file holds as text, could not be read back as one.
  std::map<std::string_view, std::size_t> sharing;
  for (const auto& stand_in : view.plain) ++sharing[stand_in];
  for (const auto& stand_in : view.plain) {
    view.plains.insert(stand_in);
    if (content.contains(stand_in)) view.literal.insert(stand_in);
  }
  std::vector<std::string> shown;
  for (std::size_t secret = 0; secret < view.secrets.size(); ++secret) {
    const auto& stand_in = view.plain[secret];
    const bool ambiguous = sharing[stand_in] > 1 || view.literal.contains(stand_in);
    view.number.push_back(ambiguous ? secrets.number_of(view.secrets[secret], stand_in)
                                    : secrets.number_given(view.secrets[secret]));
    shown.push_back(ambiguous ? numbered(stand_in, view.number.back()) : stand_in);
  }

  std::size_t done = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const auto secret = view.of_token[i];
    view.text.append(content.substr(done, places[i].at - done));
    const bool plain = shown[secret] == view.plain[secret];
    view.tokens.push_back({view.text.size(), shown[secret].size(), *view.plains.find(view.plain[secret]),
                           plain ? 0 : view.number[secret]});
    view.text.append(shown[secret]);
    done = places[i].at + places[i].size;
  }
  view.text.append(content.substr(done));

  view.readable =
      std::ranges::equal(tokens_in(view, view.text), view.tokens, [](const Token& a, const Token& b) {
        return a.at == b.at && a.size == b.size && a.plain == b.plain && a.number == b.number;
      });
  return view;
}

struct Line {
  std::size_t begin;
  std::size_t end;  // after its line feed, if it has one
};

std::vector<Line> lines_of(std::string_view text) {
  std::vector<Line> lines;
  for (std::size_t begin = 0; begin < text.size();) {
    const auto feed = text.find('\n', begin);
    const auto end = feed == std::string_view::npos ? text.size() : feed + 1;
    lines.push_back({begin, end});
    begin = end;
  }
  return lines;
}

// A line that holds stand-ins: its tokens, and the shape that tells it from other lines, which is the text
// before each stand-in, the stand-in's plain form and the character after the last (a line's end, however
// it ends, as one); and the same shape but for spaces and tabs and an `export ` that begins the line, so
// that a line re-indented, or written with spaces around its `=` or with `export `, is still known.
struct Shaped {
  std::size_t line;
  std::string shape;
  std::string loose;
  std::vector<Token> tokens;
};

std::string without_spaces(std::string_view part, bool begins_line) {
  if (begins_line) {
    while (part.starts_with(' ') || part.starts_with('\t')) part.remove_prefix(1);
    if (part.starts_with("export ") || part.starts_with("export\t"))
      part.remove_prefix(std::string_view("export").size());
  }
  std::string kept;
  for (const char c : part) {
    if (c != ' ' && c != '\t') kept += c;
  }
  return kept;
}

std::vector<Shaped> shaped_lines(std::string_view text, const std::vector<Token>& tokens) {
  std::vector<Shaped> shaped;
  const auto lines = lines_of(text);
  const auto add = [](std::string& shape, std::string_view part) {
    shape.append(std::to_string(part.size())).append(":").append(part);
  };
  std::size_t next = 0;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    std::size_t done = lines[line].begin;
    Shaped current{.line = line};
    for (; next < tokens.size() && tokens[next].at < lines[line].end; ++next) {
      const auto before = text.substr(done, tokens[next].at - done);
      add(current.shape, before);
      add(current.shape, tokens[next].plain);
      add(current.loose, without_spaces(before, current.tokens.empty()));
      add(current.loose, tokens[next].plain);
      current.tokens.push_back(tokens[next]);
      done = tokens[next].at + tokens[next].size;
    }
    if (current.tokens.empty()) continue;
    const bool ends = done >= lines[line].end || text[done] == '\n' || text[done] == '\r';
    add(current.shape, ends ? std::string_view("\n") : text.substr(done, 1));
    add(current.loose, ends ? std::string_view("\n") : text.substr(done, 1));
    shaped.push_back(std::move(current));
  }
  return shaped;
}

// The lines of the file that have one shape and hold the same secrets in it.
struct Held {
  std::vector<std::size_t> secrets;
  std::size_t count = 0;
  std::size_t kept = 0;
};

std::string quoted(std::string_view line) {
  while (line.ends_with('\n') || line.ends_with('\r')) line.remove_suffix(1);
  if (line.size() <= max_quoted_line) return fmt::format("\"{}\"", line);
  return fmt::format("\"{}…\"", text::first_bytes(line, max_quoted_line));
}

std::string refusal(std::string_view path, std::string_view why) {
  return fmt::format(
      "{} was not written, and is as it was: {}; keep each stand-in in its line as the file shows it, or "
      "make "
      "the change with a command that edits the line in place (for example sed -i 's/^OLD/NEW/' {})",
      path, why, path);
}

}  // namespace

std::string shown_file(const KnownSecrets& secrets, std::string_view content) {
  return view_of(secrets, content).text;
}

Result<Restored> restored_file(const KnownSecrets& secrets, std::string_view on_disk,
                               std::string_view content, std::string_view path) {
  const auto view = view_of(secrets, on_disk);
  if (view.secrets.empty()) return Restored{.content = std::string(content)};
  const auto written = tokens_in(view, content);
  if (written.empty()) return Restored{.content = std::string(content)};
  if (!view.readable) {
    return fail(refusal(path, "its hidden values cannot be told apart by their stand-ins"));
  }

  // The lines of the file by their shape, each with the secrets that it holds: an index, so that each
  // line of the new content is looked up once.
  std::deque<Held> kinds;
  std::unordered_map<std::string, std::vector<Held*>> held;
  std::unordered_map<std::string, std::vector<Held*>> loosely;  // by the shape but for spaces
  {
    auto lines_held = shaped_lines(view.text, view.tokens);
    held.reserve(lines_held.size());
    std::size_t next = 0;
    for (auto& line : lines_held) {
      std::vector<std::size_t> in_line;
      for (std::size_t i = 0; i < line.tokens.size(); ++i) in_line.push_back(view.of_token[next++]);
      auto& alike = held[std::move(line.shape)];
      auto same = std::ranges::find_if(alike, [&](const Held* kind) { return kind->secrets == in_line; });
      if (same == alike.end()) {
        kinds.push_back({.secrets = std::move(in_line)});
        same = alike.insert(alike.end(), &kinds.back());
      }
      ++(*same)->count;
      auto& loose = loosely[std::move(line.loose)];
      if (std::ranges::find(loose, *same) == loose.end()) loose.push_back(*same);
    }
  }
  // A numbered stand-in names its secret by its number; a plain one may be any of the file's secrets of that
  // stand-in, unless the file holds it as text.
  const auto may_be = [&](const Token& token, std::size_t secret) {
    return view.plain[secret] == token.plain && (token.number == 0 || view.number[secret] == token.number);
  };

  const auto lines = lines_of(content);
  const auto text_of = [&](std::size_t line) {
    return content.substr(lines[line].begin, lines[line].end - lines[line].begin);
  };
  // The one line of the file, of those of a shape, that a written line may be: none, or the failure when
  // it may be more than one.
  const auto one_of = [&](const Shaped& line, const auto& index, const std::string& shape) -> Result<Held*> {
    const auto alike = index.find(shape);
    if (alike == index.end()) return nullptr;
    Held* fits = nullptr;
    for (auto* candidate : alike->second) {
      bool fit = true;
      for (std::size_t i = 0; fit && i < line.tokens.size(); ++i)
        fit = may_be(line.tokens[i], candidate->secrets[i]);
      if (!fit) continue;
      if (fits != nullptr) {
        return fail(refusal(
            path, fmt::format("a stand-in in the line {} could stand for more than one of its hidden values",
                              quoted(text_of(line.line)))));
      }
      fits = candidate;
    }
    return fits;
  };
  std::vector<std::pair<Shaped, const Held*>> restored;
  std::vector<Shaped> unplaced;
  for (auto& line : shaped_lines(content, written)) {
    Held* fits = TRY(one_of(line, held, line.shape));
    if (fits == nullptr) fits = TRY(one_of(line, loosely, line.loose));
    if (fits == nullptr) {
      unplaced.push_back(std::move(line));
      continue;
    }
    if (++fits->kept > fits->count) {
      return fail(refusal(path, fmt::format("the file holds the line {} fewer times than the new content",
                                            quoted(text_of(line.line)))));
    }
    restored.emplace_back(std::move(line), fits);
  }

  // A stand-in that is not where its secret was may still be meant for it, where that secret's line is gone.
  std::vector<bool> lost(view.secrets.size(), false);
  for (const auto& kind : kinds) {
    if (kind.kept >= kind.count) continue;
    for (const auto secret : kind.secrets) lost[secret] = true;
  }
  for (const auto& line : unplaced) {
    for (const auto& token : line.tokens) {
      bool meant = false;
      for (std::size_t secret = 0; !meant && secret < view.secrets.size(); ++secret)
        meant = lost[secret] && may_be(token, secret);
      if (!meant) continue;
      return fail(
          refusal(path, fmt::format("the stand-in {} in the line {} is not where the file holds its "
                                    "value, whose line was changed or removed",
                                    content.substr(token.at, token.size), quoted(text_of(line.line)))));
    }
  }

  Restored result;
  std::size_t done = 0;
  for (const auto& [line, place] : restored) {
    for (std::size_t i = 0; i < line.tokens.size(); ++i) {
      const auto& token = line.tokens[i];
      const auto stand_in = content.substr(token.at, token.size);
      if (std::ranges::find(result.put_back, stand_in) == result.put_back.end())
        result.put_back.emplace_back(stand_in);
      result.content.append(content.substr(done, token.at - done)).append(view.secrets[place->secrets[i]]);
      done = token.at + token.size;
    }
  }
  result.content.append(content.substr(done));
  return result;
}

std::vector<std::string> stand_ins_in(const KnownSecrets& secrets, std::string_view text) {
  std::vector<std::string> found;
  if (!text.contains("***") && !text.contains("${")) return found;
  for (const auto& stand_in : secrets.stand_ins()) {
    bool written = text.contains(stand_in);
    // A numbered one of a variable's: ${NAME#2}
    if (!written && stand_in.size() > 1 && stand_in.ends_with('}')) {
      const auto head = std::string(stand_in.substr(0, stand_in.size() - 1)) + "#";
      written = text.contains(head);
    }
    // A stand-in of a part of a text (`***@` of an address's user and password) is told as its mark.
    const auto whole = is_variable(stand_in) ? stand_in : std::string(KnownSecrets::mark);
    if (written && std::ranges::find(found, whole) == found.end()) found.push_back(whole);
  }
  return found;
}

namespace {

std::string listed(const std::vector<std::string>& stand_ins) {
  std::string listed;
  for (std::size_t i = 0; i < stand_ins.size(); ++i) {
    if (i > 0) listed += i + 1 == stand_ins.size() ? " and " : ", ";
    listed += stand_ins[i];
  }
  return listed;
}

}  // namespace

std::string sent_as_written(const std::vector<std::string>& stand_ins) {
  return fmt::format(
      "This call carried {} and sent {} as written, not the hidden value {} for; to use a hidden value, have "
      "a "
      "command read it where it is kept (a file, the environment) instead of writing its stand-in.",
      listed(stand_ins), stand_ins.size() > 1 ? "them" : "it",
      stand_ins.size() > 1 ? "each stands" : "it stands");
}

std::string put_back(const std::vector<std::string>& stand_ins) {
  return fmt::format(
      "This write put back the values that the file held for {}: {} written as the file's own values, not as "
      "text; to remove a value, write its line without its stand-in.",
      listed(stand_ins), stand_ins.size() > 1 ? "they were" : "it was");
}

}  // namespace tavix::agent_bridge
