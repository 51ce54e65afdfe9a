import type { ComponentProps } from "react";
import { buttonVariants, type ButtonVariantProps } from "./buttonVariants";
import { mergeClassNames } from "./mergeClassNames";

export type ButtonProps = ComponentProps<"button"> & ButtonVariantProps;

export function Button({ className, variant, size, ...props }: ButtonProps) {
  return (
    <button data-slot="button" className={mergeClassNames(buttonVariants({ variant, size }), className)} {...props} />
  );
}
