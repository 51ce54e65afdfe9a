export { mergeClassNames } from "./mergeClassNames";
export { buttonVariants, type ButtonVariantProps } from "./buttonVariants";
export { Button, type ButtonProps } from "./Button";
export { Input, type InputProps } from "./Input";
export { TipsPopover, type Tip } from "./TipsPopover";
export { DottedBackground, glowMask, type DottedBackgroundProps } from "./DottedBackground";
export { HotkeyIcon } from "./HotkeyIcon";
