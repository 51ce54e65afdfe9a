import { useEffect, useRef, useState, type MouseEvent } from "react";
import { mergeClassNames } from "../controls/mergeClassNames";

export interface CopySnippetProps {
  // Shown and copied as it is; may hold line breaks.
  text: string;
  // A sentence to say to an agent rather than a command to run.
  italic?: boolean;
}

const COPIED_MS = 1500;

// A box of text that copies itself to the clipboard with one click.
export function CopySnippet({ text, italic = false }: CopySnippetProps) {
  const [copied, setCopied] = useState(false);
  const resets = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = resets.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      // Without clipboard access there is nothing to report: the text stays selectable.
      return;
    }
    setCopied(true);
    // Each copy schedules its own reset, so the first one may end the display early.
    const reset = setTimeout(() => {
      resets.current.delete(reset);
      setCopied(false);
    }, COPIED_MS);
    resets.current.add(reset);
  };

  const copyFromButton = (event: MouseEvent) => {
    event.stopPropagation();
    void copy();
  };

  return (
    <div
      data-slot="copy-snippet"
      onClick={() => void copy()}
      className="group relative cursor-pointer rounded-(--radius) border border-(--bg-border) bg-(--bg-active) px-3 py-2.5 hover:border-(--brand)/30"
    >
      <pre
        className={mergeClassNames(
          "pr-20 font-mono text-xs leading-relaxed whitespace-pre-wrap wrap-anywhere",
          italic ? "text-(--text-secondary) italic" : "text-(--brand)",
        )}
      >
        {text}
      </pre>
      <div className="absolute top-1.5 right-1.5 flex items-center gap-1.5">
        {copied && <span className="text-[10px] text-(--brand)">Copied!</span>}
        <button
          type="button"
          title="Copy to clipboard"
          onClick={copyFromButton}
          className="hidden size-6 items-center justify-center rounded-md text-(--text-muted) group-hover:flex hover:bg-(--bg-card-hover) hover:text-(--text-primary)"
        >
          <span aria-hidden="true" className="material-icons text-[14px]">
            {copied ? "check" : "content_copy"}
          </span>
        </button>
      </div>
    </div>
  );
}
