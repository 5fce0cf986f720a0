// A file that holds known secrets is read with stand-ins in their places, and an edit that keeps a stand-in
// where the file still holds that secret writes the secret there again. Nothing else is ever put back: a
// stand-in in a new file, another file, a command or a message goes out as it was written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/known_secrets.h>
#include <tavix/base/result.h>

namespace tavix::agent_bridge {

// A file's content as the model is shown it: each secret as its stand-in, and, where one stand-in would
// stand for several values of the file or is in the file as text, each value as a numbered one of its own
// (`***1***`, `${NAME#2}`).
std::string shown_file(const KnownSecrets& secrets, std::string_view content);

// What a write puts in the file, and the stand-ins of the new content that went into it as the file's values.
struct Restored {
  std::string content;
  std::vector<std::string> put_back;
};

// What a write of `content` puts in the file that holds `on_disk` now. A line that keeps the stand-ins of a
// line of the file as it is shown, the text before each and the character after the last, gets that line's
// secrets back; a line may be moved or have text changed after that character. A numbered stand-in names
// one value whenever it was read; a plain one may stand for any of the line's values of that stand-in,
// unless the file holds the plain one as text, which stays text. The failure is the sentence that tells
// the model why the write was refused and how to make the change: when a stand-in of a secret whose line is
// gone could stand for it, or could stand for more than one secret.
Result<Restored> restored_file(const KnownSecrets& secrets, std::string_view on_disk,
                               std::string_view content, std::string_view path);

// The stand-ins of known secrets written in a text, each once, whole: a numbered one as its plain form, and
// one of a part of a text (`***@`) as the mark.
std::vector<std::string> stand_ins_in(const KnownSecrets& secrets, std::string_view text);

// The model's answer when a call carried the stand-ins: they went out as written, not as the values.
std::string sent_as_written(const std::vector<std::string>& stand_ins);

// The model's answer when a write put the file's values in place of these stand-ins.
std::string put_back(const std::vector<std::string>& stand_ins);

}  // namespace tavix::agent_bridge
