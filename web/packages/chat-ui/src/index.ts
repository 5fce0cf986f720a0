export { ChatMarkdown, prepareMarkdown } from "./LazyMarkdown";
export { MarkdownThread } from "./thread";
export { holdsWideBlock, nextDrawnText } from "./fences";
export { saveTextFile } from "./save-file";
export { scrollListForKey } from "./sight";
