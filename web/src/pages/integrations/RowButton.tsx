import { Button, type ButtonProps } from "@tavix/ui-web";

export function RowButton(props: ButtonProps) {
  return <Button variant="ghost" size="sm" className="px-2" {...props} />;
}
