import type { Locator, Page } from "playwright-core";

type Scope = Page | Locator;

export const button = (scope: Scope, name: string) => scope.getByRole("button", { name, exact: true });
export const link = (scope: Scope, name: string) => scope.getByRole("link", { name, exact: true });
export const field = (scope: Scope, label: string) => scope.getByLabel(label, { exact: true });
export const section = (scope: Scope, name: string) => scope.getByRole("region", { name, exact: true });

/** Waits until `text` is shown. */
export const see = (scope: Scope, text: string | RegExp) => scope.getByText(text).first().waitFor();
