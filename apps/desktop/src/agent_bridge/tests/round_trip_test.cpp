#include "agent_bridge/file_round_trip.h"
#include "agent_bridge/tests/bridge_fixture.h"
#include "agent_bridge/tool_dispatcher.h"

namespace tavix::agent_bridge {
namespace {

using test::must;
using testing::HasSubstr;
using testing::Not;

// An edit reads a file, changes it and writes it whole: a secret that the file holds, and that the model
// is shown as its stand-in, goes back where it was, and nowhere else.
class RoundTrip : public BridgeFixture {
 protected:
  void SetUp() override {
    secrets.learn(openai);
    secrets.learn(slack);
    secrets.learn(github, "${GITHUB_TOKEN}");
  }

  core::ToolResult run(std::string name, json::Value arguments) {
    return must(ToolDispatcher(services, {.agent_id = bot, .sandbox = *sandbox})
                    .execute({.name = std::move(name), .arguments = std::move(arguments)}));
  }
  core::ToolResult write(std::string_view path, std::string_view content) {
    return run("filesystem.write_file", json::Object{{"path", path}, {"content", content}});
  }
  std::string shown(std::string_view path) {
    return run("filesystem.read_file", json::Object{{"path", path}}).output["content"].string_or();
  }

  const std::string openai = "sk-proj-0123456789abcdefXYZ";
  const std::string slack = "xoxb-1234567890-abcdefABCDEF";
  const std::string github = "ghp_abcdefABCDEF0123456789xyz";
};

TEST_F(RoundTrip, AnEditKeepsEachSecretWhereTheFileHoldsItAndNowhereElse) {
  struct Case {
    std::string what;
    std::string on_disk;  // of `path`; none when empty
    std::string shown;    // what the model reads of it
    std::string path;     // where it writes
    std::string written;
    std::string after;  // what the file then holds
    bool noted;         // the answer says that stand-ins went out as written
  };
  const std::string one = "OPENAI_API_KEY=" + openai + "\nREGION=eu\n";
  const std::string two = "A=" + openai + "\nB=" + slack + "\n";
  const std::string json = R"({"apiKey": ")" + openai + R"(", "region": "eu"})";
  const Case cases[] = {
      {"one secret, a line added", one, "OPENAI_API_KEY=***\nREGION=eu\n", ".env",
       "OPENAI_API_KEY=***\nREGION=eu\nSTRIPE_SECRET_KEY=sk_test_new\n",
       "OPENAI_API_KEY=" + openai + "\nREGION=eu\nSTRIPE_SECRET_KEY=sk_test_new\n", false},
      {"several, each its own stand-in, lines moved", two, "A=***1***\nB=***2***\n", ".env",
       "B=***2***\nA=***1***\n", "B=" + slack + "\nA=" + openai + "\n", false},
      {"several, as a command shows them", two, "A=***1***\nB=***2***\n", ".env", "A=***\nB=***\nC=1\n",
       two + "C=1\n", false},
      {"a variable's", "GITHUB_TOKEN=" + github + "\n", "GITHUB_TOKEN=${GITHUB_TOKEN}\n", ".env",
       "GITHUB_TOKEN=${GITHUB_TOKEN}\nDEBUG=1\n", "GITHUB_TOKEN=" + github + "\nDEBUG=1\n", false},
      {"a line changed after its stand-in", json, R"({"apiKey": "***", "region": "eu"})", "config.json",
       R"({"apiKey": "***", "region": "us"})", R"({"apiKey": ")" + openai + R"(", "region": "us"})", false},
      {"re-indented, a value changed", "{\n  \"apiKey\": \"" + openai + "\",\n  \"region\": \"eu\"\n}\n",
       "{\n  \"apiKey\": \"***\",\n  \"region\": \"eu\"\n}\n", "config.json",
       "{\n    \"apiKey\":\"***\",\n    \"region\": \"us\"\n}\n",
       "{\n    \"apiKey\":\"" + openai + "\",\n    \"region\": \"us\"\n}\n", false},
      {"exported, with spaces around its =", one, "OPENAI_API_KEY=***\nREGION=eu\n", ".env",
       "export OPENAI_API_KEY = ***\nREGION=eu\n", "export OPENAI_API_KEY = " + openai + "\nREGION=eu\n",
       false},
      {"copied to another line of the same file", "A=" + openai + "\n", "A=***\n", ".env", "A=***\nB=***\n",
       "A=" + openai + "\nB=***\n", true},
      {"the file's literal stand-in", "# ***\nA=" + openai + "\n", "# ***\nA=***1***\n", "notes.md",
       "# ***\nA=***1***\n## ***\n", "# ***\nA=" + openai + "\n## ***\n", false},
      {"the secret's line removed, the file's literal stand-in kept",
       "Provider key:\n" + openai + "\n***\nNext section\n", "Provider key:\n***1***\n***\nNext section\n",
       "notes.md", "Provider key: (removed)\n***\nNext section\n",
       "Provider key: (removed)\n***\nNext section\n", false},
      {"a variable's line removed, its name kept as text",
       "export GITHUB_TOKEN=" + github + "\n\nIn CI:\nexport GITHUB_TOKEN=${GITHUB_TOKEN}\n",
       "export GITHUB_TOKEN=${GITHUB_TOKEN#1}\n\nIn CI:\nexport GITHUB_TOKEN=${GITHUB_TOKEN}\n", "README.md",
       "In CI:\nexport GITHUB_TOKEN=${GITHUB_TOKEN}\n", "In CI:\nexport GITHUB_TOKEN=${GITHUB_TOKEN}\n",
       false},
      {"moved to a new file", "", "", "other.env", "OPENAI_API_KEY=***\n", "OPENAI_API_KEY=***\n", true},
      {"moved to a file that holds no secret", "hello\n", "hello\n", "notes.txt",
       "hello\nGITHUB_TOKEN=${GITHUB_TOKEN}\n", "hello\nGITHUB_TOKEN=${GITHUB_TOKEN}\n", true},
      {"an ordinary file", "a = 1\n", "a = 1\n", "main.py", "a = 2\r\nb = '\xff'\n", "a = 2\r\nb = '\xff'\n",
       false},
      {"an ordinary file that writes a stand-in's text", "# Notes\n", "# Notes\n", "README.md",
       "# Notes\n\n***\n\nexport PATH=${HOME}/bin\n", "# Notes\n\n***\n\nexport PATH=${HOME}/bin\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(workspace / c.path);
    if (!c.on_disk.empty()) {
      test::write_file(workspace / c.path, c.on_disk);
      EXPECT_EQ(shown(c.path), c.shown);
    }
    const auto result = write(c.path, c.written);
    EXPECT_TRUE(result.success) << result.output.dump();
    EXPECT_EQ(test::read_file(workspace / c.path), c.after);
    EXPECT_EQ(result.output["stand_ins"].as_string().has_value(), c.noted) << result.output.dump();
    // Whenever a value went back, the model is told so.
    EXPECT_EQ(result.output["put_back"].as_string().has_value(), c.after != c.written)
        << result.output.dump();
  }
}

// What cannot be put back without doubt is not written at all, and the model is told how to do it.
TEST_F(RoundTrip, RefusesAWriteWhoseStandInsCannotGoBackWithoutDoubt) {
  const std::string one = "OPENAI_API_KEY=" + openai + "\n";
  const std::array<std::string, 3> cases[] = {
      {"the line of the secret renamed", one, "OPENAI_KEY=***\n"},
      {"more lines than the file holds", one, "OPENAI_API_KEY=***\nOPENAI_API_KEY=***\n"},
      {"one stand-in for two values on like lines", "A=" + openai + "\nA=" + slack + "\n", "A=***\nA=***\n"},
      {"text written right after the stand-in", one, "OPENAI_API_KEY=***-old\n"},
      {"the line made a comment", one, "# OPENAI_API_KEY=***\n"},
  };
  for (const auto& [what, on_disk, written] : cases) {
    SCOPED_TRACE(what);
    test::write_file(workspace / ".env", on_disk);
    const auto result = write(".env", written);
    EXPECT_FALSE(result.success);
    EXPECT_THAT(result.output["reason"].string_or(),
                AllOf(HasSubstr(".env was not written, and is as it was"), HasSubstr("sed -i"),
                      Not(HasSubstr(openai)), Not(HasSubstr(slack))));
    EXPECT_EQ(test::read_file(workspace / ".env"), on_disk);
  }
}

// The place is the file as it is now: renamed, its values go with it; changed by the person, the values
// that it holds now go back.
TEST_F(RoundTrip, PutsBackOnlyWhatTheFileHoldsNow) {
  test::write_file(workspace / ".env", "OPENAI_API_KEY=" + openai + "\n");
  EXPECT_EQ(shown(".env"), "OPENAI_API_KEY=***\n");
  std::filesystem::rename(workspace / ".env", workspace / ".env.bak");

  EXPECT_TRUE(write(".env", "OPENAI_API_KEY=***\n").output["stand_ins"].as_string());
  EXPECT_EQ(test::read_file(workspace / ".env"), "OPENAI_API_KEY=***\n");
  write(".env.bak", "OPENAI_API_KEY=***\nX=1\n");
  EXPECT_EQ(test::read_file(workspace / ".env.bak"), "OPENAI_API_KEY=" + openai + "\nX=1\n");

  test::write_file(workspace / ".env.bak", "OPENAI_API_KEY=" + slack + "\n");
  write(".env.bak", "OPENAI_API_KEY=***\nX=1\n");
  EXPECT_EQ(test::read_file(workspace / ".env.bak"), "OPENAI_API_KEY=" + slack + "\nX=1\n");

  std::filesystem::create_symlink(".env.bak", workspace / "link.env");
  write("link.env", "OPENAI_API_KEY=***\n");
  EXPECT_EQ(test::read_file(workspace / ".env.bak"), "OPENAI_API_KEY=" + slack + "\n");
}

// A numbered stand-in names the same value whenever the model read it: an old read still puts each value in
// its own line, and a number of a value that the file does not hold in that line stays a stand-in.
TEST_F(RoundTrip, ANumberNamesOneValueWheneverItWasRead) {
  test::write_file(workspace / "app.ini",
                   "[staging]\napi_key = " + openai + "\n[production]\napi_key = " + slack + "\n");
  EXPECT_EQ(shown("app.ini"), "[staging]\napi_key = ***1***\n[production]\napi_key = ***2***\n");
  test::write_file(workspace / "app.ini",
                   "[production]\napi_key = " + slack + "\n[staging]\napi_key = " + openai + "\n");
  auto result =
      write("app.ini", "[staging]\napi_key = ***1***\n[production]\napi_key = ***2***\ntimeout = 5\n");
  EXPECT_EQ(test::read_file(workspace / "app.ini"),
            "[staging]\napi_key = " + openai + "\n[production]\napi_key = " + slack + "\ntimeout = 5\n");
  EXPECT_THAT(result.output["put_back"].string_or(),
              HasSubstr("put back the values that the file held for ***1*** and ***2***: they were written"));

  // Alone in the file it is shown as ***, and its number still names it.
  test::write_file(workspace / ".env", "A=" + slack + "\n");
  EXPECT_EQ(shown(".env"), "A=***\n");
  write(".env", "A=***2***\nB=1\n");
  EXPECT_EQ(test::read_file(workspace / ".env"), "A=" + slack + "\nB=1\n");
  result = write(".env", "A=***\nC=***1***\n");
  EXPECT_EQ(test::read_file(workspace / ".env"), "A=" + slack + "\nC=***1***\n");
  EXPECT_TRUE(result.output["stand_ins"].as_string());
}

// A file larger than what the model may read is still read whole before a write that replaces it: one with
// no secret is written as any other, one with a secret keeps it.
TEST_F(RoundTrip, ALargeFileIsWrittenAndKeepsItsSecrets) {
  const std::string lines(2 * 1024 * 1024, 'x');
  test::write_file(workspace / "big.md", lines + "\n");
  auto result = write("big.md", lines + "\n***\n");
  EXPECT_TRUE(result.success) << result.output.dump();
  EXPECT_EQ(test::read_file(workspace / "big.md"), lines + "\n***\n");

  test::write_file(workspace / "big.env", "KEY=" + openai + "\n" + lines + "\n");
  result = write("big.env", "KEY=***\n" + lines + "\nB=1\n");
  EXPECT_TRUE(result.success) << result.output.dump();
  EXPECT_EQ(test::read_file(workspace / "big.env"), "KEY=" + openai + "\n" + lines + "\nB=1\n");
}

TEST_F(RoundTrip, ACallThatCarriedAStandInIsToldItWentOutSo) {
  const auto command =
      run("computer.run", json::Object{{"program", "printf"}, {"args", json::Array{"%s", "***"}}});
  EXPECT_EQ(command.output["stdout"], "***");
  EXPECT_EQ(
      command.output["stand_ins"],
      "This call carried *** and sent it as written, not the hidden value it stands for; to use a hidden "
      "value, have a command read it where it is kept (a file, the environment) instead of writing its "
      "stand-in.");
  // An address's user and password, whose stand-in is `***@`, is told as the mark alone.
  secrets.learn("app:Xk9mQ2vLp7Wz4tRb@", "***@");
  const auto address =
      run("computer.run",
          json::Object{{"program", "printf"}, {"args", json::Array{"%s", "postgres://***@db/shop"}}});
  EXPECT_THAT(address.output["stand_ins"].string_or(),
              AllOf(HasSubstr("carried *** and sent it"), Not(HasSubstr("***@"))));
  const auto plain = run("computer.run", json::Object{{"program", "true"}});
  EXPECT_FALSE(plain.output["stand_ins"].as_string());
  EXPECT_THAT(
      sent_as_written({"***", "${GITHUB_TOKEN}"}),
      HasSubstr("carried *** and ${GITHUB_TOKEN} and sent them as written, not the hidden value each"));
}

}  // namespace
}  // namespace tavix::agent_bridge
