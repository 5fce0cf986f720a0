#include "agent_bridge/file_round_trip.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ranges>

#include <fmt/format.h>

#include <tavix/base/text.h>

namespace tavix::agent_bridge {
namespace {

constexpr std::size_t max_quoted_line = 120;

// One stand-in in a text: where it is, and which of the file's secrets it may stand for.
struct Token {
  std::size_t at;
  std::size_t size;
  std::vector<std::size_t> secrets;
};

// A file as it is shown: its distinct secrets, the stand-in that each takes in it, and where they are.
struct FileView {
  std::string text;
  std::vector<std::string> secrets;
  std::vector<std::string> plain;  // the stand-in that the filter gives each
  std::vector<std::string> shown;  // the stand-in that it takes in this file
  std::vector<Token> tokens;       // in `text`, each for its one secret
  // Every stand-in of `text` is read back at its place; otherwise no stand-in can be put back without doubt.
  bool readable = true;
};

std::string numbered(std::string_view stand_in, std::size_t number) {
  if (stand_in.size() > 1 && stand_in.ends_with('}'))
    return fmt::format("{}#{}}}", stand_in.substr(0, stand_in.size() - 1), number);
  return fmt::format("{}{}{}", stand_in, number, stand_in);
}

// The stand-ins of the view in a text, leftmost first and, of those, the longest; with `plain_too`, also
// the plain form of a numbered one, which may stand for any of the values that share it.
std::vector<Token> tokens_in(const FileView& view, std::string_view text, bool plain_too) {
  std::map<std::string, std::vector<std::size_t>> meanings;  // by stand-in
  for (std::size_t secret = 0; secret < view.secrets.size(); ++secret) {
    meanings[view.shown[secret]].push_back(secret);
    if (plain_too && view.shown[secret] != view.plain[secret]) meanings[view.plain[secret]].push_back(secret);
  }
  std::vector<Token> found;
  for (const auto& [stand_in, secrets] : meanings) {
    for (auto at = text.find(stand_in); at != std::string_view::npos; at = text.find(stand_in, at + 1))
      found.push_back({at, stand_in.size(), secrets});
  }
  std::ranges::sort(
      found, [](const Token& a, const Token& b) { return a.at != b.at ? a.at < b.at : a.size > b.size; });
  std::vector<Token> taken;
  for (auto& token : found) {
    if (!taken.empty() && token.at < taken.back().at + taken.back().size) continue;
    taken.push_back(std::move(token));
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
  std::map<std::string_view, std::size_t> index;  // by secret
  std::vector<std::size_t> of_place;
  for (const auto& place : places) {
    const auto secret = content.substr(place.at, place.size);
    const auto [entry, added] = index.try_emplace(secret, view.secrets.size());
    if (added) {
      view.secrets.emplace_back(secret);
      view.plain.push_back(place.stand_in);
    }
    of_place.push_back(entry->second);
  }
  // A stand-in that two values take, or that the file holds as text, could not be read back as one.
  std::map<std::string, std::size_t> sharing;
  for (const auto& stand_in : view.plain) ++sharing[stand_in];
  std::map<std::string, std::size_t> numbers;
  for (const auto& stand_in : view.plain) {
    const bool ambiguous = sharing[stand_in] > 1 || content.contains(stand_in);
    view.shown.push_back(ambiguous ? numbered(stand_in, ++numbers[stand_in]) : stand_in);
  }

  std::size_t done = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    view.text.append(content.substr(done, places[i].at - done));
    const auto& stand_in = view.shown[of_place[i]];
    view.tokens.push_back({view.text.size(), stand_in.size(), {of_place[i]}});
    view.text.append(stand_in);
    done = places[i].at + places[i].size;
  }
  view.text.append(content.substr(done));

  const auto read_back = tokens_in(view, view.text, false);
  view.readable = std::ranges::equal(read_back, view.tokens, [&](const Token& a, const Token& b) {
    return a.at == b.at && a.size == b.size &&
           view.shown[b.secrets.front()] == view.text.substr(a.at, a.size);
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

// A line that holds stand-ins, as the text before each and the tokens themselves.
struct Shaped {
  std::size_t line;
  std::vector<std::string> before;
  std::vector<Token> tokens;
};

std::vector<Shaped> shaped_lines(std::string_view text, const std::vector<Token>& tokens) {
  std::vector<Shaped> shaped;
  const auto lines = lines_of(text);
  std::size_t next = 0;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    std::size_t done = lines[line].begin;
    Shaped current{.line = line};
    for (; next < tokens.size() && tokens[next].at < lines[line].end; ++next) {
      current.before.emplace_back(text.substr(done, tokens[next].at - done));
      current.tokens.push_back(tokens[next]);
      done = tokens[next].at + tokens[next].size;
    }
    if (!current.tokens.empty()) shaped.push_back(std::move(current));
  }
  return shaped;
}

// The secrets of a line of the file, in order, with the text before each: where they lie.
using Place = std::pair<std::vector<std::string>, std::vector<std::size_t>>;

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

Result<std::string> restored_file(const KnownSecrets& secrets, std::string_view on_disk,
                                  std::string_view content, std::string_view path) {
  const auto view = view_of(secrets, on_disk);
  if (view.secrets.empty()) return std::string(content);
  const auto written = tokens_in(view, content, true);
  if (written.empty()) return std::string(content);
  if (!view.readable) {
    return fail(refusal(path, "its hidden values cannot be told apart by their stand-ins"));
  }

  std::map<Place, std::size_t> held;  // lines of the file by where their secrets lie
  for (const auto& line : shaped_lines(view.text, view.tokens)) {
    Place place{line.before, {}};
    for (const auto& token : line.tokens) place.second.push_back(token.secrets.front());
    ++held[std::move(place)];
  }

  const auto lines = lines_of(content);
  const auto text_of = [&](std::size_t line) {
    return content.substr(lines[line].begin, lines[line].end - lines[line].begin);
  };
  std::map<Place, std::size_t> kept;
  std::vector<std::pair<Shaped, const Place*>> restored;
  std::vector<Shaped> unplaced;
  for (auto& line : shaped_lines(content, written)) {
    std::vector<const Place*> places;
    for (const auto& [place, count] : held) {
      if (place.first != line.before) continue;
      const bool fits =
          std::ranges::equal(line.tokens, place.second, [](const Token& token, std::size_t secret) {
            return std::ranges::find(token.secrets, secret) != token.secrets.end();
          });
      if (fits) places.push_back(&place);
    }
    if (places.size() > 1) {
      return fail(refusal(
          path, fmt::format("a stand-in in the line {} could stand for more than one of its hidden values",
                            quoted(text_of(line.line)))));
    }
    if (places.empty()) {
      unplaced.push_back(std::move(line));
      continue;
    }
    if (++kept[*places.front()] > held[*places.front()]) {
      return fail(refusal(path, fmt::format("the file holds the line {} fewer times than the new content",
                                            quoted(text_of(line.line)))));
    }
    restored.emplace_back(std::move(line), places.front());
  }

  // A stand-in that is not where its secret was may still be meant for it, where that secret's line is gone.
  std::vector<bool> lost(view.secrets.size(), false);
  for (const auto& [place, count] : held) {
    if (kept[place] >= count) continue;
    for (const auto secret : place.second) lost[secret] = true;
  }
  for (const auto& line : unplaced) {
    for (const auto& token : line.tokens) {
      if (std::ranges::none_of(token.secrets, [&](std::size_t secret) { return lost[secret]; })) continue;
      return fail(
          refusal(path, fmt::format("the stand-in {} in the line {} is not where the file holds its "
                                    "value, whose line was changed or removed",
                                    content.substr(token.at, token.size), quoted(text_of(line.line)))));
    }
  }

  std::string result;
  std::size_t done = 0;
  for (const auto& [line, place] : restored) {
    for (std::size_t i = 0; i < line.tokens.size(); ++i) {
      const auto& token = line.tokens[i];
      result.append(content.substr(done, token.at - done)).append(view.secrets[place->second[i]]);
      done = token.at + token.size;
    }
  }
  result.append(content.substr(done));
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
    if (written) found.push_back(stand_in);
  }
  return found;
}

std::string sent_as_written(const std::vector<std::string>& stand_ins) {
  std::string listed;
  for (std::size_t i = 0; i < stand_ins.size(); ++i) {
    if (i > 0) listed += i + 1 == stand_ins.size() ? " and " : ", ";
    listed += stand_ins[i];
  }
  return fmt::format(
      "This call carried {} and sent {} as written, not the hidden value {} for; to use a hidden value, have "
      "a "
      "command read it where it is kept (a file, the environment) instead of writing its stand-in.",
      listed, stand_ins.size() > 1 ? "them" : "it", stand_ins.size() > 1 ? "each stands" : "it stands");
}

}  // namespace tavix::agent_bridge
