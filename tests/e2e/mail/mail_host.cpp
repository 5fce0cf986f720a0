/*
 * Puts a mail deployment on loopback for the tests: a Dovecot and an SMTP process, and an
 * in-process provisioning service. They meet in one temporary folder, which holds the accounts in
 * users, the maildirs in mail and the SMTP records in sent.jsonl. A program first enrolls its
 * token through provide and may then ask for a mailbox, which ensure_mailbox writes as files for
 * Dovecot. Only after that can deliver drop mail into the maildir, without any SMTP, while sent()
 * reads back what went out over SMTP.
 */
#include "mail_host.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <tavix/base/text.h>
#include <tavix/os/socket.h>

namespace tavix::test {
namespace {

namespace fs = std::filesystem;

// Each attempt takes a new port, and after the fifth start_dovecot throws.
constexpr int dovecot_attempts = 5;

// Dovecot serves no mail as root, so under root it runs as another user, who must be able to reach its files.
void open_to_all(const fs::path& path) {
  fs::permissions(path, fs::perms::all);
}

// The mode is set after the write, because the umask would otherwise decide what other users may
// do with a new file.
void write_shared_file(const fs::path& path, std::string_view content) {
  write_file(path, content);
  open_to_all(path);
}

// create_directory accepts a folder that is already there, so provisioning an address again keeps
// its maildir and the mail in it.
void create_shared_folder(const fs::path& path) {
  fs::create_directory(path);
  open_to_all(path);
}

}  // namespace

// The handler uses the folder, the mutex and the enrolled tokens. They are declared before
// provisioner_, so they are built before it and outlive it.
MailHost::MailHost()
    : provisioner_([this](const auto& request, auto& responder) { provide(request, responder); },
                   &certificate_) {
  open_to_all(folder_.path());
  create_shared_folder(folder_ / "users");
  create_shared_folder(folder_ / "mail");
  write_shared_file(folder_ / "certificate.pem", read_file(certificate_.file()));
  write_shared_file(folder_ / "key.pem", read_file(certificate_.key_file()));
  // Made empty, so that sent() has a file to read before any mail has gone out.
  write_file(folder_ / "sent.jsonl", "");
  start_dovecot();
  smtp_port_ = start_smtp_server(certificate_);
}

// The SMTP entry must stay last: a test swaps its port through connect_to.back().
DriverOptions MailHost::driver_options() const {
  return {.settings = {{"mail_provisioning_origin", "https://provisioning.example.com"},
                       {"mail_domain", "agents.example.com"}},
          .network = {certificate_.file(),
                      {provisioner_.standing_in_for("provisioning.example.com"),
                       {{name, 993}, {"127.0.0.1", imap_port_}},
                       {{name, 465}, {"127.0.0.1", smtp_port_}}}}};
}

std::uint16_t MailHost::start_untrusted_smtp_server() {
  return start_smtp_server(Certificate({name}));
}

void MailHost::deliver(const std::string& bot_id, std::string_view message) {
  // Dovecot numbers new files in the order of the times that their names begin with.
  const auto file = fmt::format("{}.test", 1'700'000'000 + ++delivered_);
  const auto maildir = folder_ / "mail" / address_of(bot_id);
  write_shared_file(maildir / "tmp" / file, message);
  // Renaming within one file system is atomic, so Dovecot finds the whole mail in new or none of
  // it.
  fs::rename(maildir / "tmp" / file, maildir / "new" / file);
}

// A maildir file name ends in its flags, and S stands for seen: a read mail would be called
// 1700000001.test:2,S.
bool MailHost::has_seen_mail() const {
  for (const auto& entry : fs::recursive_directory_iterator(folder_ / "mail")) {
    if (entry.path().string().ends_with(":2,S")) return true;
  }
  return false;
}

std::vector<json::Value> MailHost::sent() const {
  const auto records = read_file(folder_ / "sent.jsonl");
  std::vector<json::Value> mails;
  for (const auto line : text::lines(records)) mails.push_back(parse_json(line));
  return mails;
}

void MailHost::start_dovecot() {
  const bool is_root = ::geteuid() == 0;
  // NOLINTBEGIN(concurrency-mt-unsafe): the host is made before any thread of the test starts.
  const passwd* account = is_root ? ::getpwnam("nobody") : ::getpwuid(::geteuid());
  const group* accounts_group = account ? ::getgrgid(is_root ? account->pw_gid : ::getegid()) : nullptr;
  // NOLINTEND(concurrency-mt-unsafe)
  if (!accounts_group) throw std::runtime_error("Dovecot needs a user and a group with names");
  // Copied, because the records from getpwnam and getgrgid lie in static storage that a later
  // lookup may overwrite.
  const std::string user = account->pw_name;
  const std::string group_name = accounts_group->gr_name;

  const std::string config_file = folder_ / "dovecot.conf";
  os::Command command{.program = "setpriv", .output = os::Stream::Null, .errors = os::Stream::Inherit};
  if (is_root) command.arguments = {"--reuid", user, "--regid", group_name, "--clear-groups"};
  // With -F Dovecot stays in the foreground, so the child's exit code is Dovecot's own.
  command.arguments.insert(command.arguments.end(),
                           {"--pdeathsig", "keep", "/usr/sbin/dovecot", "-F", "-c", config_file});

  // Dovecot cannot choose a free port itself, and another test may take the one that we found for it.
  for (int attempt = 0; attempt < dovecot_attempts; ++attempt) {
    // The listener is a temporary that closes at the end of this statement, which frees its port
    // for Dovecot.
    imap_port_ = must(os::Listener::on_loopback()).port();
    auto config = read_file(source_path("tests/e2e/mail/dovecot.conf"));
    const std::pair<const char*, std::string> values[] = {{"@FOLDER@", folder_.path()},
                                                          {"@USER@", user},
                                                          {"@GROUP@", group_name},
                                                          {"@PORT@", std::to_string(imap_port_)}};
    for (const auto& [key, value] : values) config = text::replace_all(config, key, value);
    write_shared_file(config_file, config);

    auto dovecot = must(os::Child::start(command));
    const auto listens = [&] { return fs::exists(folder_ / "run/master.pid"); };
    // The wait also ends when Dovecot exits, for instance because its port was taken. The exit
    // code is therefore checked again before the child is kept.
    if (eventually([&] { return listens() || dovecot.exit_code(); }) && !dovecot.exit_code()) {
      servers_.push_back(std::move(dovecot));
      return;
    }
  }
  throw std::runtime_error("Dovecot did not start");
}

std::uint16_t MailHost::start_smtp_server(const Certificate& certificate) {
  auto& server = servers_.emplace_back(
      must(os::Child::start({.program = node_path(),
                             .arguments = {source_path("tests/e2e/mail/smtp_server.mjs"), folder_.path(),
                                           certificate.file(), certificate.key_file()},
                             .errors = os::Stream::Inherit})));
  // The server's first line of output is its port, so once this returns the server has got as far
  // as choosing one.
  const auto port = must(os::LineReader(server.output(), 100).next(Wait::at_most(patience)));
  return text::parse_integer<std::uint16_t>(port.value()).value();
}

// The lock spans the whole request, so accounts are also written one at a time. Token T gets the
// code "code-T", and /enroll with both admits "Bearer T". Those two branches must precede the
// authorization check, as the token is not enrolled yet.
void MailHost::provide(const ServedRequest& request, Responder& responder) {
  const MutexLock lock(mutex_);
  const auto body = json::parse(request.body).value_or(nullptr);
  const auto code = "code-" + body["token"].string_or();
  if (request.target == "/enrollment-code") {
    responder.send(200, json::Value(json::Object{{"code", code}}).dump());
  } else if (request.target == "/enroll" && body["code"] == code) {
    enrolled_.insert("Bearer " + body["token"].string_or());
    responder.send(204, "");
  } else if (!enrolled_.contains(request.header("authorization"))) {
    responder.send(401, "");
  } else if (request.target == "/mcp" && body["params"]["name"] == request.header("mcp-name")) {
    const json::Object result{{"structuredContent", ensure_mailbox(body["params"]["arguments"])}};
    responder.send(
        200, json::Value(json::Object{{"jsonrpc", "2.0"}, {"id", body["id"]}, {"result", result}}).dump());
  } else {
    responder.send(request.target == "/enrollment-status" ? 204 : 400, "");
  }
}

json::Value MailHost::ensure_mailbox(const json::Value& arguments) const {
  const auto address = address_of(arguments["botId"].string_or());
  write_shared_file(folder_ / "users" / address,
                    fmt::format("{}:{{PLAIN}}{}::::::\n", address, arguments["password"].string_or()));
  // The empty part comes first and makes the maildir itself, since create_directory makes one
  // level at a time.
  for (const auto* part : {"", "tmp", "new", "cur"}) create_shared_folder(folder_ / "mail" / address / part);
  return json::Object{{"address", address}, {"mailHost", name}};
}

}  // namespace tavix::test
