// All its layers are zero, so the decoder's output at a position is that position's embedding. Each
// position gets an axis of its own, and the token that should follow gets its embedding on that axis.
#include "tiny_model.h"

#include <cstdint>
#include <functional>
#include <numeric>
#include <span>
#include <vector>

namespace tavix::test {
namespace {

constexpr std::int32_t magic = 0x67676d6c;
// Each spoken token takes an axis of its own from the third on, so at most 30 tokens fit.
constexpr std::int32_t width = 32;
constexpr std::int32_t vocabulary_size = 51865;
constexpr std::int32_t audio_positions = 1500;
constexpr std::int32_t text_positions = 448;
constexpr std::int32_t mel_bands = 80;
constexpr std::int32_t frequency_bins = 201;
constexpr std::int32_t end_of_text = 50257;
constexpr std::int32_t time_zero = 50364;
// The prompt fills positions 0 to 2, and the output at the last of them chooses the first spoken
// token.
constexpr std::int32_t last_prompt_position = 2;

using Shape = std::vector<std::int32_t>;

class ModelFile {
 public:
  void numbers(const std::vector<std::int32_t>& values) { append(std::as_bytes(std::span(values))); }

  void floats(std::size_t count) { bytes.append(count * sizeof(float), '\0'); }

  void word(std::string_view text) {
    numbers({static_cast<std::int32_t>(text.size())});
    bytes += text;
  }

  // Zero wherever `values` ends.
  void tensor(const std::string& name, const Shape& shape, std::vector<float> values = {}) {
    // The shape fixes the size: {32, 448} gives 14,336 values. Input longer than that would be cut
    // off.
    values.resize(std::accumulate(shape.begin(), shape.end(), std::size_t{1}, std::multiplies()));
    header(name, shape, 0);
    append(std::as_bytes(std::span(values)));
  }

  // The engine wants its matrices in half precision.
  void matrix(const std::string& name, const Shape& shape, std::vector<std::uint16_t> values = {}) {
    values.resize(std::accumulate(shape.begin(), shape.end(), std::size_t{1}, std::multiplies()));
    header(name, shape, 1);
    append(std::as_bytes(std::span(values)));
  }

  // A scale of one lets the position embeddings through the decoder's last norm; a zero scale
  // would make all tokens score alike.
  void norm(const std::string& name) {
    tensor(name + ".weight", {width}, std::vector<float>(width, 1));
    tensor(name + ".bias", {width});
  }

  void linear(const std::string& name, std::int32_t inputs = width, std::int32_t outputs = width) {
    matrix(name + ".weight", {inputs, outputs});
    tensor(name + ".bias", {outputs});
  }

  void attention(const std::string& name) {
    norm(name + "_ln");
    matrix(name + ".key.weight", {width, width});
    for (const auto* part : {".query", ".value", ".out"}) linear(name + part);
  }

  void block(const std::string& name) {
    attention(name + ".attn");
    norm(name + ".mlp_ln");
    linear(name + ".mlp.0", width, 4 * width);
    linear(name + ".mlp.2", 4 * width, width);
  }

  std::string bytes;

 private:
  void append(std::span<const std::byte> data) {
    bytes.append(reinterpret_cast<const char*>(data.data()), data.size());
  }

  // Two counts and the type come first, because they tell a reader how many sizes and how many
  // name bytes follow. For `decoder.ln.bias` that is 1, 15, 0, then 32, then the name.
  void header(const std::string& name, const Shape& shape, std::int32_t type) {
    numbers({static_cast<std::int32_t>(shape.size()), static_cast<std::int32_t>(name.size()), type});
    numbers(shape);
    bytes += name;
  }
};

// With zero filters and weights the encoder gives the same output for any sound.
void add_encoder(ModelFile& file) {
  file.tensor("encoder.positional_embedding", {width, audio_positions});
  file.matrix("encoder.conv1.weight", {3, mel_bands, width});
  file.tensor("encoder.conv1.bias", {1, width});
  file.matrix("encoder.conv2.weight", {3, width, width});
  file.tensor("encoder.conv2.bias", {1, width});
  file.block("encoder.blocks.0");
  file.norm("encoder.ln_post");
}

void add_decoder(ModelFile& file, const std::vector<std::int32_t>& spoken_tokens) {
  constexpr std::uint16_t eight_in_half_precision = 0x4800;
  std::vector<float> positions(width * width);
  std::vector<std::uint16_t> tokens(width * vocabulary_size);
  // The first token, time_zero, uses axis 2: position 2 gets 1000 there and the token gets 8. The
  // norm turns the 1000 into about 5.6, so that token scores about 45 and the others at most 0. A
  // spoken token that is fed back adds only its own 8 on another axis, too little to matter beside
  // 1000. The increment comes last, after both lines have used the axis.
  for (auto axis = last_prompt_position; const auto token : spoken_tokens) {
    positions[axis * width + axis] = 1000;
    tokens[token * width + axis++] = eight_in_half_precision;
  }
  file.tensor("decoder.positional_embedding", {width, text_positions}, positions);
  file.matrix("decoder.token_embedding.weight", {width, vocabulary_size}, tokens);
  file.block("decoder.blocks.0");
  file.attention("decoder.blocks.0.cross_attn");
  file.norm("decoder.ln");
}

}  // namespace

std::string tiny_speech_model() {
  ModelFile file;
  // The engine reads these by position, so their order must stay. The damage test overwrites the
  // first byte of the last one.
  file.numbers(
      {magic, vocabulary_size, audio_positions, width, 1, 1, text_positions, width, 1, 1, mel_bands, 1});
  file.numbers({mel_bands, frequency_bins});
  file.floats(mel_bands * frequency_bins);
  file.numbers({3});
  for (const auto* word : {" Hello", " world.", " "}) file.word(word);
  add_encoder(file);
  add_decoder(file, {time_zero, 0, 1, time_zero + 50, end_of_text});
  // A member is not moved by a plain return, so the whole file would be copied.
  return std::move(file.bytes);
}

}  // namespace tavix::test
