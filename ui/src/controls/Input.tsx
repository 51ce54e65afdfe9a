import type { ComponentProps } from "react";
import { mergeClassNames } from "./mergeClassNames";

export type InputProps = ComponentProps<"input">;

export function Input({ className, type, ...props }: InputProps) {
  return (
    <input
      type={type}
      data-slot="input"
      className={mergeClassNames(
        "h-8 w-full min-w-0 rounded-lg border border-input bg-input/30 px-2.5 text-base transition-colors outline-none md:text-sm",
        "placeholder:text-muted-foreground",
        "focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50",
        "disabled:cursor-not-allowed disabled:opacity-50",
        "aria-invalid:border-destructive aria-invalid:ring-[3px] aria-invalid:ring-destructive/40",
        className,
      )}
      {...props}
    />
  );
}
