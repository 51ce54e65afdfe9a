import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

// Joins class names from texts, lists and flag objects, skipping empty and false values; of two
// utility classes that set the same property, the later one stays.
export function mergeClassNames(...parts: ClassValue[]): string {
  return twMerge(clsx(parts));
}
