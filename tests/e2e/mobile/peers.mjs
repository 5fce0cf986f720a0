// Runs a relay and any number of phones for a test. Prints the relay's port, and then answers each line
// [peer, method, arguments] with a line of the result. Whatever goes wrong ends the process.
import { readFileSync } from "node:fs";
import { createInterface } from "node:readline";
import { Phone } from "./phone.mjs";
import { Relay } from "./relay.mjs";

const [cert, key] = process.argv.slice(2).map((file) => readFileSync(file));
const peers = { relay: new Relay() };
const port = await peers.relay.listen({ cert, key });
console.log(port);

for await (const line of createInterface({ input: process.stdin })) {
  const [name, method, parameters] = JSON.parse(line);
  peers[name] ??= new Phone({ port, ca: cert });
  console.log(JSON.stringify((await peers[name][method](...parameters)) ?? null));
}
process.exit();
