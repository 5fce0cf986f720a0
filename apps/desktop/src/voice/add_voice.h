#pragma once

namespace tavix {
class Assembly;
}

namespace tavix::voice {

// The speech model, the recorder and their commands.
void add_voice(Assembly& assembly);

}  // namespace tavix::voice
