import { Component, type ReactNode } from "react";

/**
 * Shows the bare text of a message that cannot be drawn, such as one nested deeply enough to exhaust the stack.
 * Without it, one stored reply would take the whole interface down each time its thread was opened.
 */
export class PlainTextFallback extends Component<{ text: string; children: ReactNode }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  render() {
    return this.state.failed ? <p className="whitespace-pre-wrap">{this.props.text}</p> : this.props.children;
  }
}
