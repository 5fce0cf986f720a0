// An SMTP server with implicit TLS for the users in the given folder. It prints its port, and appends each
// mail that it takes to sent.jsonl there, as an independent parser reads it.
import { appendFileSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { simpleParser } from "mailparser";
import { SMTPServer } from "smtp-server";

const [folder, certificate, key] = process.argv.slice(2);

const server = new SMTPServer({
  secure: true,
  cert: readFileSync(certificate),
  key: readFileSync(key),
  disableReverseLookup: true,
  onAuth({ username, password }, _session, done) {
    const known = readFileSync(join(folder, "users", username), "utf8").includes(`}${password}:`);
    done(known ? null : new Error("wrong password"), { user: username });
  },
  async onData(stream, { envelope, user }, done) {
    const mail = await simpleParser(stream);
    const record = {
      user,
      envelope: [envelope.mailFrom, ...envelope.rcptTo].map(({ address }) => address),
      from: mail.from.value,
      to: mail.to.text,
      subject: mail.subject,
      text: mail.text,
      inReplyTo: mail.inReplyTo,
      references: mail.references,
    };
    appendFileSync(join(folder, "sent.jsonl"), `${JSON.stringify(record)}\n`);
    done();
  },
});
// A client that refuses the certificate is no reason to end.
server.on("error", () => {});
server.listen(0, "127.0.0.1", () => console.log(server.server.address().port));
