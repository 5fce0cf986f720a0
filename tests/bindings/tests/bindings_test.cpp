#include <tavix/os/process.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix {
namespace {

// tavix-bindings makes the whole application, which does not start while an emitted event is undeclared.
TEST(Bindings, AreThoseOfTheCommandTable) {
  const auto generated = test::must(os::run({.program = test::program_path("tavix-bindings")}));
  ASSERT_TRUE(generated.succeeded()) << generated.errors;
  EXPECT_TRUE(generated.output == test::read_file(test::source_path("web/src/lib/bridge/bindings.ts")))
      << "run scripts/bindings";
}

}  // namespace
}  // namespace tavix
