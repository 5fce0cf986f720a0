// embed.mjs WEB_FOLDER OUTPUT_FOLDER BROTLI_QUALITY
// Builds the interface and writes the definition of interface_files(), with the bytes that it includes.
import { readdir, readFile, writeFile } from "node:fs/promises";
import { join, relative } from "node:path";
import { promisify } from "node:util";
import { brotliCompress, constants } from "node:zlib";
import { build } from "vite";

const [webFolder, outputFolder, quality] = process.argv.slice(2);
const builtFolder = join(outputFolder, "dist");
const bytesFile = join(outputFolder, "interface_files.bin");

await build({ root: webFolder, logLevel: "warn", build: { outDir: builtFolder, emptyOutDir: true } });

const paths = (await readdir(builtFolder, { recursive: true, withFileTypes: true }))
  .filter((entry) => entry.isFile())
  .map((entry) => `/${relative(builtFolder, join(entry.parentPath, entry.name))}`)
  .sort();
const params = { [constants.BROTLI_PARAM_QUALITY]: Number(quality) };
const contents = await Promise.all(
  paths.map(async (path) => promisify(brotliCompress)(await readFile(builtFolder + path), { params })),
);

let offset = 0;
const rows = contents.map(({ length }, index) => {
  offset += length;
  return `      {${JSON.stringify(paths[index])}, {interface_bytes + ${offset - length}, ${length}}},`;
});

await writeFile(bytesFile, Buffer.concat(contents));
await writeFile(
  join(outputFolder, "interface_files.cpp"),
  `#include "context/interface_files.h"

asm(R"(.pushsection .rodata
interface_bytes: .incbin ${JSON.stringify(bytesFile)}
.popsection)");
extern "C" [[gnu::visibility("hidden")]] const char interface_bytes[];

tavix::EmbeddedFiles tavix::context::interface_files() {
  static const EmbeddedFile files[] = {
${rows.join("\n")}
  };
  return EmbeddedFiles(files);
}
`,
);
