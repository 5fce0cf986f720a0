export { ChatMarkdown, prepareMarkdown } from "./LazyMarkdown";
export { holdsWideBlock, nextDrawnText } from "./fences";
export { saveTextFile } from "./save-file";
