/*
 * Checks the commands that choose, show and release the computer a bot works on. CloudComputers
 * points the program at a local HTTP server that stands in for the cloud service, and compares the
 * stored sandbox with the requests that server received. VmRuntime lays out the files of an image
 * and of some VMs, then looks at which VM folders are left once the runtime has been prepared.
 */
#include <tavix/vm/qemu_runtime.h>

#include "chat_store/bots.h"
#include "chat_store/threads.h"
#include "fixture.h"

namespace tavix::test {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using testing::UnorderedElementsAre;

// Both parts show up in what the tests expect: "box1" in the request paths, and the two together
// in the desktop's host name.
const E2bRef cloud_sandbox{"box1", "cloud.example"};

// The bot has a cloud sandbox, and a key is set.
class CloudComputers : public ChatCommands {
 protected:
  // The service is a member, so it is already listening when this body asks for its URL. The
  // changed setting reaches the program with the restart. The key is given with blanks around it,
  // while the service accepts only the bare key.
  CloudComputers() {
    driver.options.settings["e2b_api_origin"] = service.url();
    driver.restart();
    driver.ok("chat_e2b_key_set", {{"apiKey", " e2b-key "}});
    store_reference(cloud_sandbox);
  }

  // Writes through the store and changes this one member, so provider, grants and VM stay as they
  // are.
  void store_reference(const E2bRef& reference) {
    must(store->bots().update_bot_sandbox(bot, [&](BotSandbox& sandbox) { sandbox.e2b = reference; }));
  }

  BotSandbox stored() { return must(store->bots().get_bot(bot)).sandbox; }

  // Returns the result unopened, so a test can look at either the value or the error.
  Result<json::Value> choose(std::string_view provider) {
    return driver.call("chat_bot_provider_set", {{"botId", bot}, {"provider", provider}});
  }

  // Gives the requests in the order received, each like "POST /sandboxes/box1/pause". Those
  // answered with 401 are among them.
  std::vector<std::string> service_calls() const {
    std::vector<std::string> calls;
    for (const auto& request : service.requests()) calls.push_back(request.method + " " + request.target);
    return calls;
  }

  // Declared before the service, and so destroyed after it, because the service's handler uses it.
  Hold slow_sandbox;
  const HttpServer service{[this](const ServedRequest& request, Responder& responder) {
    // The key is checked first, so a wrong key is refused at once, even for the slow sandbox.
    if (request.header("x-api-key") != "e2b-key") return responder.send(401, "unknown key");
    if (request.target.starts_with("/sandboxes/slow")) slow_sandbox.stand(responder.stopping());
    responder.send(200, "");
  }};
};

TEST_F(CloudComputers, OnlyLeavingTheCloudPausesAndForgetsTheSandbox) {
  // Providers are matched exactly: no blank, capital letter or empty string passes.
  for (const auto* provider : {"", "E2B", " vm"}) {
    EXPECT_EQ(error_of(choose(provider)), "sandbox provider must be host, e2b or vm");
  }
  EXPECT_EQ(must(choose("e2b"))["e2b"], json::to_value(cloud_sandbox));
  EXPECT_THAT(service_calls(), IsEmpty());

  EXPECT_EQ(must(choose("vm")), json::to_value(BotSandbox{.provider = ComputerKind::Vm}));
  // The VM is now the bot's choice already, so choosing it again leaves nothing: the new reference
  // stays, and the one pause below is from the first switch.
  store_reference(cloud_sandbox);
  EXPECT_EQ(must(choose("vm"))["e2b"], json::to_value(cloud_sandbox));
  EXPECT_THAT(service_calls(), ElementsAre("POST /sandboxes/box1/pause"));
}

TEST_F(CloudComputers, TheCloudCanBeLeftWithoutAWorkingKey) {
  // Without a key no request can be made, and with a revoked one the pause is refused. The switch
  // goes through and drops the reference in both cases, with one request in total.
  for (const auto& [key, provider] : {std::pair("", "host"), std::pair("revoked", "vm")}) {
    store_reference(cloud_sandbox);
    driver.ok("chat_e2b_key_set", {{"apiKey", key}});
    EXPECT_EQ(must(choose(provider))["e2b"], json::to_value(E2bRef()));
  }
  EXPECT_EQ(service_calls().size(), 1);
}

TEST_F(CloudComputers, TheSandboxIsForgottenOnlyOnceItIsDeleted) {
  const std::pair<const char*, const char*> failures[] = {{"", "no E2B API key configured"},
                                                          {"revoked", "e2b api error 401: unknown key"}};
  for (const auto& [key, error] : failures) {
    driver.ok("chat_e2b_key_set", {{"apiKey", key}});
    EXPECT_EQ(refusal("chat_bot_e2b_release", {{"botId", bot}}), error);
    // After a failure the reference must stay, since it is what a later release needs to find the
    // sandbox.
    EXPECT_EQ(stored().e2b, cloud_sandbox);
  }

  driver.ok("chat_e2b_key_set", {{"apiKey", "e2b-key"}});
  for (int repeat = 0; repeat < 2; ++repeat) {
    EXPECT_EQ(driver.ok("chat_bot_e2b_release", {{"botId", bot}}), json::to_value(BotSandbox()));
  }
  // The first DELETE is the one refused for the revoked key, the second is from the first round of
  // the loop. The second round finds no reference and asks for nothing.
  EXPECT_THAT(service_calls(), ElementsAre("DELETE /sandboxes/box1", "DELETE /sandboxes/box1"));
}

TEST_F(CloudComputers, WhatChangesWhileTheServiceIsAskedIsKept) {
  // The service holds requests for a sandbox of this name, which leaves time to change the bot
  // while both commands wait.
  store_reference({"slow", "cloud.example"});
  const auto switching = driver.send("chat_bot_provider_set", {{"botId", bot}, {"provider", "host"}});
  const auto releasing = driver.send("chat_bot_e2b_release", {{"botId", bot}});
  // Both commands must have read the old reference before it is replaced below.
  slow_sandbox.wait_until_reached(2);

  const std::vector<GrantView> grants{{"/srv/docs", "ro"}};
  driver.ok("chat_bot_grants_set", {{"botId", bot}, {"grants", json::to_value(grants)}});
  store_reference(cloud_sandbox);
  slow_sandbox.release();
  must(driver.await(switching));
  must(driver.await(releasing));

  // Only the provider comes from the waiting commands. The grants set meanwhile are kept, and so
  // is the new reference, as it is not the sandbox that was paused and deleted.
  EXPECT_EQ(stored(), (BotSandbox{.grants = grants, .provider = ComputerKind::Host, .e2b = cloud_sandbox}));
}

TEST_F(CloudComputers, TheDesktopOpensInTheBrowser) {
  const auto url = driver.ok("chat_bot_e2b_live_view", {{"botId", bot}});
  EXPECT_EQ(url, "https://6080-box1.cloud.example/vnc.html?autoconnect=true&resize=scale");
  EXPECT_EQ(driver.next_event("driver://open")["url"], url);

  store_reference({});
  EXPECT_EQ(refusal("chat_bot_e2b_live_view", {{"botId", bot}}),
            "this agent has no cloud sandbox yet — run a mission first");
}

// The bot itself uses the cloud here, yet a thread with a blank environment shows no desktop: the
// thread's own choice decides.
TEST_F(CloudComputers, AThreadShowsTheDesktopOnlyWhenItChoseTheCloudItself) {
  must(choose("e2b"));
  const auto view_with = [&](std::string_view environment) {
    driver.ok("chat_thread_environment_set", {{"threadId", thread}, {"environment", environment}});
    return driver.ok("chat_thread_live_view", {{"threadId", thread}});
  };

  for (const auto* environment : {"host", "vm", " "}) EXPECT_EQ(view_with(environment), nullptr);
  EXPECT_EQ(
      view_with(" e2b "),
      json::Object(
          {{"kind", "e2b"},
           {"url", "/novnc/tavix.html?host=6080-box1.cloud.example&path=websockify&scale=1&secure=1"}}));
  // A thread that chose the cloud but has no sandbox gets null, where the bot's live view command
  // gives an error.
  store_reference({});
  EXPECT_EQ(view_with("e2b"), nullptr);
  EXPECT_EQ(driver.ok("chat_thread_desktop_release", {{"threadId", thread}}), nullptr);

  EXPECT_EQ(refusal("chat_thread_environment_set", {{"threadId", thread}, {"environment", "VM"}}),
            "environment must be host, e2b, vm, or empty");
  EXPECT_EQ(refusal("chat_thread_environment_set", {{"threadId", "gone"}, {"environment", "vm"}}),
            "thread not found: gone");
}

// No VM is booted here, so the image and the VMs need to be no more than their files.
class VmRuntime : public ChatCommands {
 protected:
  // Of the four VMs one is named by the bot, one by the thread and two by nobody. Of those two
  // only "tavix-orphan" shares the prefix of the others.
  VmRuntime() {
    const auto image = driver.home() / "cache/tavix/images" / vm::default_vm_image();
    fs::create_directories(image);
    for (const auto* file : {"disk.img", "vmlinuz", "initrd.img", "build-id"}) write_file(image / file, "x");
    for (const auto* name : {"tavix-of-bot", "tavix-of-thread", "tavix-orphan", "foreign"}) {
      fs::create_directories(catalog / name);
      write_file(catalog / name / "vm.json", "{}");
    }
    must(store->bots().update_bot_sandbox(bot, [](BotSandbox& sandbox) { sandbox.vm = "tavix-of-bot"; }));
    must(store->threads().set_thread_vm_ref(thread, "tavix-of-thread"));
  }

  // A directory is read in no fixed order, so compare the names without regard to order.
  std::vector<std::string> vms() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(catalog)) names.push_back(entry.path().filename());
    return names;
  }

  const fs::path catalog = driver.data_folder() / "vms";
};

TEST_F(VmRuntime, PreparingItPrunesOnlyOrphans) {
  EXPECT_EQ(driver.ok("chat_vm_status"), parse_json(R"({"supported":true,"runtimeInstalled":true})"));
  EXPECT_EQ(driver.ok("chat_vm_runtime_ensure"), nullptr);
  EXPECT_EQ(driver.next_event("chat://vm")["ready"], true);
  // "foreign" stays although no row names it. Only the unused VM with the prefix is gone.
  EXPECT_THAT(vms(), UnorderedElementsAre("tavix-of-bot", "tavix-of-thread", "foreign"));

  driver.quit();
  EXPECT_THAT(driver.log(), HasSubstr("pruned orphaned VM tavix-orphan"));
}

TEST_F(VmRuntime, NothingIsPrunedWhenTheNamesInUseCannotBeRead) {
  // The renamed column makes reading the threads' VM names fail. Without them a VM in use can't be
  // told from an orphan, so all four stay, and the runtime still becomes ready.
  run_sql("ALTER TABLE threads RENAME COLUMN vm_ref TO unreadable");
  driver.ok("chat_vm_runtime_ensure");
  EXPECT_EQ(driver.next_event("chat://vm")["ready"], true);
  EXPECT_EQ(vms().size(), 4);
}

TEST_F(VmRuntime, WithoutQemuItIsNotReady) {
  // The home folder holds no QEMU program, so the search of PATH finds none. The restart passes
  // the changed environment on.
  driver.options.environment["PATH"] = driver.home();
  driver.restart();

  EXPECT_EQ(driver.ok("chat_vm_status"), parse_json(R"({"supported":true,"runtimeInstalled":false})"));
  EXPECT_THAT(refusal("chat_vm_runtime_ensure"), StartsWith("failed to acquire the sandbox: "));
  // The failure is announced as well as returned, and nothing has been pruned.
  EXPECT_EQ(driver.next_event("chat://vm")["ready"], false);
  EXPECT_EQ(vms().size(), 4);
}

}  // namespace
}  // namespace tavix::test
