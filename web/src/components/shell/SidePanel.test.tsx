import { screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, test } from "vitest";
import { show } from "@/test/page";
import { SidePanel } from "./SidePanel";

// jsdom scrolls nothing: the keys scroll what has the focus, so the focus is what is told here.
test("the focus stands in what scrolls, once the panel opens and after a click in it", async () => {
  show(
    <SidePanel open onClose={() => {}}>
      <p>Words of the page</p>
      <button>A control</button>
    </SidePanel>,
  );
  const words = await screen.findByText("Words of the page");
  const scroller = words.parentElement!;
  expect(scroller.className).toContain("overflow-y-auto");
  await waitFor(() => expect(document.activeElement).toBe(scroller));

  await userEvent.click(screen.getByRole("button", { name: "A control" }));
  expect(document.activeElement).toBe(screen.getByRole("button", { name: "A control" }));
  await userEvent.click(words);
  expect(document.activeElement).toBe(scroller);
});
