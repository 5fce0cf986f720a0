#pragma once

#include <string>

namespace tavix::test {

// A model file for the real engine, with weights set by hand so that it hears "Hello world." in any sound.
std::string tiny_speech_model();

}  // namespace tavix::test
