// The strict JSON reader, both ways: as a free value, which must then write and read back unchanged, and as
// a record through the codecs, which read the text themselves.
#include <cstdlib>
#include <map>

#include <tavix/json/record.h>

namespace tavix::json {
namespace {

enum class Shade { Light, Dark };
constexpr auto enum_names(Shade) {
  return names<Shade>({{Shade::Light, "light"}, {Shade::Dark, "dark"}});
}

struct Swatch {
  std::string name;
  Shade shade = Shade::Light;
  std::optional<std::uint8_t> alpha;
  std::vector<double> weights;
  std::map<std::string, std::int64_t> counts;
  std::pair<bool, float> flag;
  Timestamp made_at;
  Uuid id;
  Value note;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields =
      json::fields("name", &Swatch::name, "shade", defaulted(&Swatch::shade),  //
                   "alpha", &Swatch::alpha, "weights", defaulted(&Swatch::weights), "counts",
                   omitted_if_empty(&Swatch::counts),  //
                   "flag", defaulted(&Swatch::flag), "madeAt", defaulted(&Swatch::made_at), "id",
                   defaulted(&Swatch::id), "note", defaulted(&Swatch::note));
};

struct Palette {
  std::vector<Swatch> swatches;
  std::optional<std::string> title;

  static constexpr auto fields = json::fields("swatches", &Palette::swatches, "title", &Palette::title);
};

void check_value(std::string_view text) {
  const auto value = parse(text);
  if (!value) return;
  const auto written = value->dump();
  const auto again = parse(written);
  if (!again || again->dump() != written || *again != *value) std::abort();
  const auto spread = parse(write(*value, Layout::Pretty));
  if (!spread || *spread != *value) std::abort();
}

void check_record(std::string_view text) {
  const auto palette = read<Palette>(text);
  if (!palette) return;
  // What was read writes as a record that reads again.
  if (!read<Palette>(write(*palette))) std::abort();
  from_value<Palette>(to_value(*palette)).ignore();
}

}  // namespace
}  // namespace tavix::json

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tavix::json::check_value(text);
  tavix::json::check_record(text);
  return 0;
}
