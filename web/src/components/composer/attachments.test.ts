import { expect, it } from "vitest";
import { parseMissionAttachments, readMissionAttachments } from "./attachments";

const KIB = 1024;
const file = (name: string, size = 1, type = "") => new File([new Uint8Array(size)], name, { type });

it("takes a file's type from its extension when the system does not know it", async () => {
  expect(await readMissionAttachments([new File(["%PDF"], "report.PDF")], [])).toEqual([
    { name: "report.PDF", mimeType: "application/pdf", contentBase64: "JVBERg==" },
  ]);
});

it.each([
  ["Attach up to 4 files.", ["a", "b", "c", "d"].map((name) => file(`${name}.png`))],
  ["Attachments exceed the 4 MiB total limit.", [file("a.png", 4096 * KIB)]],
  ["Text attachments exceed the 256 KiB total limit.", [file("a.json", 256 * KIB)]],
  ["a.docx: unsupported attachment type.", [file("ok.png"), file("a.docx"), file("b.txt", 0)]],
  ["b.txt: invalid attachment name or empty file.", [file("b.txt", 0)]],
])("refuses a batch, counting what the draft holds: %s", async (message, files) => {
  const oneByte = { name: "first.txt", mimeType: "text/plain", contentBase64: "AA==" };
  await expect(readMissionAttachments(files, [oneByte])).rejects.toThrow(message);
});

it.each(["", "null", "{}", '{"attachments":3}', '{"attachments":[{}]}'])(
  "finds no attachments in %j",
  (payload) => {
    expect(parseMissionAttachments(payload)).toEqual([]);
  },
);
