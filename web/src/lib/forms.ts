import type { SubmitEvent } from "react";

/** A form's submit handler that keeps the page from navigating. */
export function onSubmit(submit: () => unknown) {
  return (event: SubmitEvent) => {
    event.preventDefault();
    void submit();
  };
}
