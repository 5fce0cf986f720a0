import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useLayoutEffect, useRef } from "react";
import { expect, it, vi } from "vitest";
import { ChatMarkdown, prepareMarkdown } from "./ChatMarkdown";
import { MarkdownThread } from "./thread";
import { cachedMermaidSvg, renderMermaidSvg } from "./diagram/render";
import { runsOf } from "./runs";

const PNG = "data:image/png;base64,AAAA";

/** A message in a page that notes what each of its drawings shows, before any later drawing in the background. */
function DrawnPage({ drawings, ...props }: { drawings: string[]; text: string; streaming?: boolean }) {
  const page = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => void drawings.push(page.current!.textContent!));
  return (
    <div ref={page}>
      <ChatMarkdown {...props} />
    </div>
  );
}
const sources = () =>
  [...document.querySelectorAll("[src], [href]")].map(
    (element) => element.getAttribute("src") ?? element.getAttribute("href"),
  );

it("runs nothing and fetches nothing that a hostile reply holds", () => {
  const text = [
    "<script>alert(1)</script>",
    '<img src="https://evil.test/raw.png" onerror="alert(1)"><iframe src="https://evil.test"></iframe>',
    "[script](javascript:alert(1)) [disguised](<JaVa&#9;ScRiPt:alert(1)>) [file](file:///etc/passwd)",
    "![remote](https://evil.test/a.png) ![relative](//evil.test/b.png) ![svg](data:image/svg+xml;base64,AAAA)",
    `![inline](${PNG})`,
    '| a |\n|---|\n| <img src="https://evil.test/c.png" alt="Q &amp; A">x<br>y |',
  ].join("\n\n");
  render(<ChatMarkdown text={text} />);

  expect(sources()).toEqual([PNG]);
  expect(document.querySelector("script, iframe, [onerror]")).toBeNull();
  expect(document.body.textContent).toContain("script disguised file");
  expect(screen.getByRole("cell").textContent).toBe("Q & Ax y");
});

it("shows as plain text a reply that is nested too deeply to draw", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const text = `${">".repeat(5000)} deep`;
  expect(render(<ChatMarkdown text={text} />).container.textContent).toBe(text);
});

it("loads a remote image on a click, and then wherever a link does not forbid it", async () => {
  const image = "![chart](https://img.test/chart.png)";
  render(<ChatMarkdown text={`${image} [${image}](https://site.test/page) [${image}](javascript:x)`} />);
  expect(sources()).toEqual(["https://site.test/page"]);

  await userEvent.click(screen.getAllByRole("button", { name: /img\.test/ })[0]!);
  expect(document.querySelectorAll("img")).toHaveLength(2);
});

it("asks before following a link to another site, naming the real host", async () => {
  const open = vi.spyOn(window, "open").mockReturnValue(null);
  render(<ChatMarkdown text="[my bank](https://bank.test@evil.test/login)" />);

  const followed = fireEvent.click(screen.getByRole("link"));
  expect(followed).toBe(false);
  expect((await screen.findByRole("alertdialog")).querySelector("strong")?.textContent).toBe("evil.test");
  expect(open).not.toHaveBeenCalled();

  await userEvent.click(screen.getByRole("button", { name: "Open" }));
  expect(open).toHaveBeenCalledExactlyOnceWith(
    "https://bank.test@evil.test/login",
    "_blank",
    "noopener,noreferrer",
  );
});

it("offers nothing to follow, copy or load in a draft", () => {
  render(
    <ChatMarkdown
      draft
      text={`<https://a.test> ![x](${PNG})\n\n| a |\n|---|\n\n\`\`\`mermaid\npie\n\`\`\``}
    />,
  );
  expect(document.querySelector("a, img, button")).toBeNull();
});

it("draws a diagram once its fence is complete, and only ever as an image", async () => {
  const source = [
    '%%{init: {"securityLevel": "loose", "themeCSS": "@import url(https://evil.test/a.css);"}}%%',
    "flowchart LR",
    '  A["<img src=x onerror=alert(1)>"] --> B@{ img: "https://evil.test/b.png" }',
    '  click A "javascript:alert(1)"',
  ].join("\n");
  const unfinished = `\`\`\`mermaid\n${source}`;
  const inserted: string[] = [];
  new MutationObserver((records) => {
    for (const { addedNodes } of records)
      addedNodes.forEach((node) => inserted.push((node as Element).outerHTML));
  }).observe(document, { childList: true, subtree: true });

  const { rerender } = render(<ChatMarkdown streaming text={unfinished} />);
  // Renders are queued, so one that had been started above would be over by now.
  expect(await renderMermaidSvg("not a diagram", "dark")).toBeNull();
  expect(cachedMermaidSvg(source, "dark")).toBeUndefined();

  rerender(<ChatMarkdown streaming text={`${unfinished}\n\`\`\``} />);
  await screen.findByRole("img");
  expect(sources()).toEqual([expect.stringMatching(/^data:image\/svg\+xml;charset=utf-8,/)]);
  expect(inserted.join()).not.toContain('="https://evil.test');
});

it("keeps a table's sort and page while its rows stream in, and copies every page", async () => {
  const user = userEvent.setup();
  const table = (rows: number) =>
    "| n |\n|---|\n" + Array.from({ length: rows }, (_, n) => `| ${n} |`).join("\n");
  const cells = () => screen.getAllByRole("cell").map((cell) => cell.textContent);
  const { rerender } = render(<ChatMarkdown streaming text={table(11)} />);

  await user.dblClick(screen.getByRole("button", { name: "Sort by n" }));
  await user.click(screen.getByRole("button", { name: "Next page" }));
  rerender(<ChatMarkdown streaming text={table(12)} />);
  expect(cells()).toEqual(["1", "0"]);
  screen.getByText("11–12 of 12 rows");

  await user.click(screen.getByRole("button", { name: "Copy rows" }));
  expect((await navigator.clipboard.readText()).split("\n").join(" ")).toBe("n 11 10 9 8 7 6 5 4 3 2 1 0");
});

it("puts the cursor after the words being written, on the last item of a list, and away at the end", () => {
  const cursor = () => document.querySelector("[data-cursor]")?.textContent;
  const { rerender } = render(<ChatMarkdown streaming text={"# Title\n\nSome words"} />);
  expect(cursor()).toBe("Some words");
  rerender(<ChatMarkdown streaming text={"# Title\n\nSome words\n\n- one\n- two"} />);
  expect(cursor()).toBe("two");
  expect(document.querySelectorAll("[data-cursor]")).toHaveLength(1);
  rerender(<ChatMarkdown text={"# Title\n\nSome words\n\n- one\n- two"} />);
  expect(cursor()).toBeUndefined();
});

it("draws a long stored reply, and one that has just ended, whole in their first drawing", () => {
  const text = Array.from({ length: 800 }, (_, n) => `Paragraph ${n}, with a few words.`).join("\n\n");
  const drawings: string[] = [];
  const { rerender } = render(<DrawnPage drawings={drawings} text={text} />);
  rerender(<DrawnPage drawings={drawings} streaming text={text.slice(0, 100)} />);
  rerender(<DrawnPage drawings={drawings} text={text} />);
  // The end of one that was held back stands as its text at first, its pieces apart on lines of their own.
  const whole = text.replaceAll("\n", "");
  expect(drawings.map((shown) => shown.replaceAll("\n", "") === whole)).toEqual([true, false, true]);
});

// A definition keeps the text in one piece, which is parsed whole.
const parsedWhole = (text: string) => `[unused]: https://a.test\n\n${text}`;

// What the pieces draw, whatever runs they stand in.
const drawnPieces = (container: HTMLElement) =>
  [...container.querySelectorAll(".chat-run")].map((run) => run.innerHTML).join("");

function expectDrawnAlike(text: string, whole: string, modes: object[]) {
  for (const mode of modes) {
    const drawn = render(<ChatMarkdown text={text} {...mode} />);
    const markup = drawnPieces(drawn.container);
    drawn.unmount();
    expect(drawnPieces(render(<ChatMarkdown text={whole} {...mode} />).container)).toBe(markup);
    cleanup();
  }
}

it.each([
  ["```ts {1}\n", "\n```\n\n"],
  ["~~~~\n", "\n  ~~~~~~ \n"],
  ["```\n", "\n```"],
])("draws a long block of code that opens with %j as the parser does", (opening, closing) => {
  const code = Array.from({ length: 1000 }, (_, n) => `if (a < ${n} && b) x = "\\n" + \`~~~\`;`).join("\n");
  const text = opening + code + closing;
  expectDrawnAlike(text, parsedWhole(text), [{}, { draft: true }]);
  // While it is written, the block is closed for display.
  const written = render(<ChatMarkdown streaming text={opening + code} />).container.innerHTML.replace(
    ' data-cursor=""',
    "",
  );
  cleanup();
  render(<ChatMarkdown text={parsedWhole(`${opening}${code}\n${/^[`~]+/.exec(opening)![0]}`)} />);
  expect(written).toContain(document.querySelector("pre")!.parentElement!.outerHTML);
});

it.each([
  `${"Plain words, (and) more: 50% done?! 'yes' \"no\" a/b - c.\n".repeat(300)}end   \n\n`,
  "Ünïcödé  wörds ".repeat(1000),
  `${"Words ".repeat(3000)}www.a.test`,
])("draws a long paragraph of prose as the parser does: %#", (text) => {
  expectDrawnAlike(text, parsedWhole(text), [{}]);
});

it("draws a long table from runs of its rows as it draws the table whole", () => {
  const rows = Array.from({ length: 120 }, (_, n) =>
    n % 3 === 0
      ? `| ${n} | [site](https://a.test/${n}) | a<br>b \`x\\|y\` | extra | cells |`
      : `| ${n % 7} | **${n}** |`,
  );
  const table = `| n | link | code |\n|--:|---|:-:|\n${rows.join("\n")}\n\n`;
  expectDrawnAlike(table, parsedWhole(table), [{ draft: true }, {}, { streaming: true }]);
  render(<ChatMarkdown text={table} />);
  screen.getByText("1–10 of 120 rows");
});

it("shows a long piece that no cut makes small as it stands while it is written, and parses it once it ends", () => {
  const text = `**Bold** ${"words ".repeat(3000)}`;
  const { container, rerender } = render(<ChatMarkdown streaming text={text} />);
  expect(container.querySelector("strong")).toBeNull();
  expect(container.textContent).toBe(text);
  rerender(<ChatMarkdown text={text} />);
  expect(container.querySelector("strong")?.textContent).toBe("Bold");
});

it("draws a long message in runs that hold every piece in order, and keeps the runs before the last as it grows", () => {
  const pieces = Array.from({ length: 600 }, (_, n) => `Paragraph ${n}${" word".repeat(n % 90)}.\n\n`);
  const runs = runsOf(pieces);
  expect(runs.length).toBeGreaterThan(5);
  expect(runs.flatMap((run) => run.pieces)).toEqual(pieces);
  expect(runs.map((run) => run.first)).toEqual(
    runs.map((_, index) => runs.slice(0, index).flatMap((run) => run.pieces).length),
  );
  expect(runsOf([...pieces, "More."]).slice(0, -1)).toEqual(runs.slice(0, -1));

  const { container, rerender } = render(<ChatMarkdown streaming text={pieces.join("")} />);
  const firstRun = container.querySelector(".chat-run");
  rerender(<ChatMarkdown text={`${pieces.join("")}More.`} />);
  expect(container.querySelector(".chat-run")).toBe(firstRun);
  expect(container.querySelectorAll(".chat-run")).toHaveLength(runs.length);
  expect([...container.querySelectorAll("p")].map((paragraph) => paragraph.textContent)).toEqual([
    ...pieces.map((piece) => piece.trim()),
    "More.",
  ]);
});

it("shows a long finished message whole at once, and parses it in slices into what it draws when kept", async () => {
  const piece = (n: number) =>
    [`## Part ${n}`, `Words of **part ${n}** and [a link](https://a.test/${n}).`, `- one ${n}\n- two`].join(
      "\n\n",
    ) + `\n\n\`\`\`\ncode ${n}\n\`\`\`\n\n${"Plain words. ".repeat(40)}\n\n`;
  const text = Array.from({ length: 350 }, (_, n) => piece(n)).join("");
  expect(text.length).toBeGreaterThan(200_000);
  const drawings: string[] = [];
  // The first drawing parses what it has time for from the end up; the pieces above stand as they were written
  // until they are parsed. Its time is counted by a clock of its own, which a busy machine cannot take from it.
  let now = 0;
  const clock = vi.spyOn(performance, "now").mockImplementation(() => (now += 0.01));
  const sliced = render(<DrawnPage drawings={drawings} text={text} />);
  clock.mockRestore();
  const headings = [...sliced.container.querySelectorAll("h2")].map((heading) => heading.textContent);
  expect(headings.at(-1)).toBe("Part 349");
  expect(headings).not.toContain("Part 0");
  const first = drawings[0]!;
  expect(first).toContain("## Part 0");
  expect(first.split("Plain words.")).toHaveLength(350 * 40 + 1);
  for (let n = 0; n < 350; ++n) expect(first).toContain(`code ${n}`);
  await waitFor(() => expect(sliced.container.querySelectorAll("h2")).toHaveLength(350), { timeout: 20_000 });
  const markup = drawnPieces(sliced.container);
  sliced.unmount();

  // Its pieces are kept now, and drawn at once as a shorter message is.
  const kept = render(<ChatMarkdown text={text} />);
  expect(drawnPieces(kept.container)).toBe(markup);
  kept.unmount();
  const short = text.slice(0, 200_000);
  expect(render(<ChatMarkdown text={short} />).container.querySelectorAll("h2").length).toBe(
    short.split("## Part").length - 1,
  );
});

const part = (n: number) =>
  `## Part ${n}\n\nWords of **part ${n}** and [a link](https://a.test/${n}).\n\n- one ${n}\n- two\n\n` +
  `\`\`\`\ncode ${n}\n\`\`\`\n\n${"Plain words. ".repeat(20)}\n\n`;

// Over a long message's length, every run is laid out only near the sight at its end, as any such message's: those
// written before would otherwise be laid out whole, a megabyte of them.
it("lays out no run of a reply over a long message's length as it was written, when its end was held back", () => {
  const parts = Array.from({ length: 700 }, (_, n) => part(n));
  const text = parts.join("");
  expect(text.length).toBeGreaterThan(200_000);
  const { container, rerender } = render(
    <DrawnPage drawings={[]} streaming text={parts.slice(0, 30).join("")} />,
  );
  rerender(<DrawnPage drawings={[]} text={text} />);
  expect(container.querySelector(".chat-markdown")!.hasAttribute("data-long")).toBe(true);
  expect(container.querySelector("[data-written]")).toBeNull();
  cleanup();
});

it.each([
  ["much of it was held back", 30, true],
  ["it was drawn as it came", 199, false],
])(
  "draws a streamed reply whole at its end, and as a whole parse, when %s",
  async (_, drawnParts, nearSight) => {
    const parts = Array.from({ length: 200 }, (_, n) => part(n));
    const text = `${parts.join("")}That is all.`;
    const drawings: string[] = [];
    const { container, rerender } = render(
      <DrawnPage drawings={drawings} streaming text={parts.slice(0, drawnParts).join("")} />,
    );
    const runs = () => [...container.querySelectorAll(".chat-run")];
    const drawnRun = runs()[0];
    rerender(<DrawnPage drawings={drawings} text={text} />);
    // The runs drawn while it was written stay laid out as they were: only what was held back is laid out near the
    // sight, since the browser would build the boxes of a run anew to lay it out so.
    expect(runs()[0]).toBe(drawnRun);
    expect(drawnRun!.hasAttribute("data-written")).toBe(nearSight);
    expect(runs().at(-1)!.hasAttribute("data-written")).toBe(false);
    // All of it is in its first drawing. When much was held back, what is new stands as its text at first, laid
    // out only near the sight.
    const first = drawings.at(-1)!;
    expect(first).toContain("code 199");
    expect(first.trimEnd()).toMatch(/That is all\.$/);
    expect(first.includes("## Part 199")).toBe(nearSight);
    expect(container.querySelector(".chat-markdown")!.hasAttribute("data-long")).toBe(nearSight);
    await waitFor(() => expect(container.querySelectorAll("h2")).toHaveLength(200), { timeout: 10_000 });
    const markup = drawnPieces(container);
    cleanup();
    // A whole parse puts a line break between its blocks, which pieces drawn one by one do not.
    const whole = drawnPieces(render(<ChatMarkdown text={parsedWhole(text)} />).container);
    const blocksOf = (markup: string) => markup.replaceAll(">\n<", "><");
    expect(blocksOf(whole)).toBe(blocksOf(markup));
  },
);

it("parses the whole pieces of a text being written ahead of their drawing, until its time is up", () => {
  const text = `${part(1000)}${part(1001)}Still being`;
  const last = text.indexOf("Still being");
  // Without time left nothing new is parsed; pieces parsed before are passed over.
  expect(prepareMarkdown(text, 0, -Infinity)).toBe(0);
  expect(prepareMarkdown(text, 0, Infinity)).toBe(last);
  expect(prepareMarkdown(text, 0, -Infinity)).toBe(last);
  expect(prepareMarkdown(`${text} written.\n\nMore`, last, Infinity)).toBe(
    last + "Still being written.\n\n".length,
  );
  // A piece is begun only if it can end in the time left. One that could not end in the whole time given is left
  // for the drawing, and the pieces after it are parsed.
  const short = "A short piece.\n\n";
  const long = `${"Many **more** words. ".repeat(500)}\n\n`;
  const after = "After it.\n\n";
  // The time given is counted by a clock that stands still, which a busy machine cannot take from it.
  const clock = vi.spyOn(performance, "now").mockReturnValue(0);
  expect(prepareMarkdown(`${short}${long}${after}Still`, 0, 2)).toBe(`${short}${long}${after}`.length);
  clock.mockRestore();
  expect(prepareMarkdown(`${long}Still`, 0, -Infinity)).toBe(0);
  expect(prepareMarkdown(`${after}Still`, 0, -Infinity)).toBe(after.length);
});

// A message of some 45,000 characters: headings, words, lists, code and plain paragraphs.
const longReply = (message: number) =>
  Array.from(
    { length: 64 },
    (_, n) =>
      `## Part ${message}.${n}\n\nWords of **part ${message}.${n}** and [a link](https://a.test/${n}).\n\n- one ${message}.${n}\n- two\n\n` +
      `\`\`\`\ncode ${message}.${n}\n\`\`\`\n\n${`Plain words ${message}.${n}. `.repeat(40)}\n\n`,
  ).join("");

function Thread({ texts, drawings }: { texts: string[]; drawings: string[][] }) {
  const page = useRef<HTMLDivElement>(null);
  useLayoutEffect(
    () =>
      void drawings.push(
        [...page.current!.querySelectorAll(".chat-markdown")].map((reply) => reply.textContent!),
      ),
  );
  return (
    <div ref={page}>
      <MarkdownThread texts={texts}>
        {texts.map((text, index) => (
          <ChatMarkdown key={index} text={text} />
        ))}
      </MarkdownThread>
    </div>
  );
}

it("opens a long thread with its end parsed and all its text shown, and parses the rest in slices as each reply is drawn alone", async () => {
  const texts = Array.from({ length: 6 }, (_, message) => longReply(message));
  expect(texts.every((text) => text.length < 200_000)).toBe(true);
  const drawings: string[][] = [];
  const { container } = render(<Thread texts={texts} drawings={drawings} />);
  const headings = () => [...container.querySelectorAll("h2")].map((heading) => heading.textContent);
  // What the first drawing had time for is parsed from the end up.
  const last = container.querySelectorAll(".chat-markdown")[5]!.lastElementChild!.lastElementChild!;
  expect(last.tagName).toBe("P");
  expect(container.querySelector(".chat-markdown")!.textContent).toMatch(/^## Part 0\.0/);
  // Each reply holds its whole text in the first drawing, its waiting pieces a block of text for each run at most.
  drawings[0]!.forEach((shown, message) => {
    for (let n = 0; n < 64; ++n) expect(shown).toContain(`code ${message}.${n}`);
  });
  expect(drawings[0]).toHaveLength(6);
  expect(container.querySelectorAll(".whitespace-pre-wrap").length).toBeLessThanOrEqual(
    container.querySelectorAll(".chat-run").length,
  );

  await waitFor(() => expect(headings()).toHaveLength(6 * 64), { timeout: 20_000 });
  const replies = [...container.querySelectorAll<HTMLElement>(".chat-markdown")].map(drawnPieces);
  cleanup();
  texts.forEach((text, message) => {
    expect(replies[message]).toBe(drawnPieces(render(<ChatMarkdown text={text} />).container));
    cleanup();
  });
});

it("parses the last piece of a long thread in its first drawing, however slow the clock finds it", () => {
  // Each look at the clock finds a slice's time gone, as on a machine too busy to cut the texts in time.
  let now = 0;
  const clock = vi.spyOn(performance, "now").mockImplementation(() => (now += 50));
  const texts = Array.from({ length: 6 }, (_, message) => longReply(message + 10));
  const { container } = render(<Thread texts={texts} drawings={[]} />);
  clock.mockRestore();
  const last = container.querySelectorAll(".chat-markdown")[5]!.lastElementChild!.lastElementChild!;
  expect(last.tagName).toBe("P");
  cleanup();
});

it("parses a thread of no more than a long message's length whole in its first drawing", () => {
  const texts = Array.from({ length: 3 }, (_, message) => longReply(message));
  expect(texts.join("").length).toBeLessThanOrEqual(200_000);
  const { container } = render(<Thread texts={texts} drawings={[]} />);
  expect(container.querySelectorAll("h2")).toHaveLength(3 * 64);
  expect(container.querySelector(".whitespace-pre-wrap")).toBeNull();
});
