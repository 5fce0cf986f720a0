import { Eye, EyeOff } from "lucide-react";
import { createContext, use, useState, type ComponentProps } from "react";
import { Button } from "./button";
import { cn } from "./cn";
import { FIELD } from "./styled";

/** Supplies the labels of the button in password fields: `<PasswordLabels value={…}>`. */
export const PasswordLabels = createContext({ show: "Show password", hide: "Hide password" });

type InputProps = Omit<ComponentProps<"input">, "size"> & { size?: "default" | "xl" };

export function Input(props: InputProps) {
  return props.type === "password" ? <PasswordInput {...props} /> : <TextInput {...props} />;
}

function TextInput({ size, className, ...props }: InputProps) {
  const height = size === "xl" ? "h-12 rounded-xl px-4 text-base" : "h-9 px-3";
  return <input className={cn(FIELD, height, className)} {...props} />;
}

function PasswordInput({ className, ...props }: InputProps) {
  const labels = use(PasswordLabels);
  const [shown, setShown] = useState(false);
  if (shown && props.disabled) setShown(false);

  return (
    <div className="relative w-full min-w-0">
      <TextInput
        spellCheck={false}
        {...props}
        type={shown ? "text" : "password"}
        className={cn(className, "pr-10")}
      />
      <Button
        variant="ghost"
        size="icon-sm"
        className="absolute top-1/2 right-1 -translate-y-1/2"
        aria-label={shown ? labels.hide : labels.show}
        disabled={props.disabled}
        onMouseDown={(event) => event.preventDefault()}
        onClick={() => setShown(!shown)}
      >
        {shown ? <EyeOff /> : <Eye />}
      </Button>
    </div>
  );
}
