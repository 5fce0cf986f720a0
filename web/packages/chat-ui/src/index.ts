export { ChatMarkdown } from "./ChatMarkdown";
export { saveTextFile } from "./save-file";
