import { cva, type VariantProps } from "class-variance-authority";

const xsCorners = "rounded-[min(var(--radius-md),10px)]";
const smCorners = "rounded-[min(var(--radius-md),12px)]";

export const buttonVariants = cva(
  [
    "inline-flex shrink-0 items-center justify-center rounded-lg border border-transparent",
    "text-sm font-medium whitespace-nowrap transition-all outline-none",
    "focus-visible:border-ring focus-visible:ring-[3px] focus-visible:ring-ring/50",
    "active:translate-y-px disabled:pointer-events-none disabled:opacity-50",
    "aria-invalid:border-destructive aria-invalid:ring-[3px] aria-invalid:ring-destructive/40",
    "[&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4",
  ],
  {
    variants: {
      variant: {
        default: "bg-primary text-primary-foreground",
        outline: "border-input bg-input/30 hover:bg-input/50 hover:text-foreground",
        secondary: "bg-secondary text-secondary-foreground hover:bg-secondary/80",
        ghost: "hover:bg-muted/50 hover:text-foreground",
        destructive: "bg-destructive/20 text-destructive hover:bg-destructive/30",
        link: "text-primary underline-offset-4 hover:underline",
      },
      size: {
        default: "h-8 gap-1.5 px-2.5",
        xs: `h-6 gap-1 px-2 text-xs ${xsCorners} [&_svg:not([class*='size-'])]:size-3`,
        sm: `h-7 gap-1 px-2.5 text-[0.8rem] ${smCorners} [&_svg:not([class*='size-'])]:size-3.5`,
        lg: "h-9 gap-1.5 px-2.5",
        icon: "size-8",
        "icon-xs": `size-6 ${xsCorners} [&_svg:not([class*='size-'])]:size-3`,
        "icon-sm": `size-7 ${smCorners}`,
        "icon-lg": "size-9",
      },
    },
    defaultVariants: { variant: "default", size: "default" },
  },
);

export type ButtonVariantProps = VariantProps<typeof buttonVariants>;
