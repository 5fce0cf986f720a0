import { expect, it } from "vitest";
import { snippetParts } from "./snippet";

const drawn = (snippet: string, query: string) =>
  snippetParts(snippet, query)
    .map(({ text, matched }) => (matched ? `<${text}>` : text))
    .join("");

it.each([
  ["a [launch] plan … and a [Post]", "launch post", "a <launch> plan … and a <Post>"],
  ["the [café] opens", "CAFE", "the <café> opens"],
  ["a [half-way] point", "half-way", "a <half-way> point"],
  ["see [docs](https://x.test) on [deploy]", "deploy", "see [docs](https://x.test) on <deploy>"],
  ["a list [[deploy]] here", "deploy", "a list [<deploy>] here"],
  ["[] and [ ] and [unclosed", "x", "[] and [ ] and [unclosed"],
  ["[deploy]", "", "[deploy]"],
])("draws %j sought as %j", (snippet, query, shown) => {
  expect(drawn(snippet, query)).toBe(shown);
});
