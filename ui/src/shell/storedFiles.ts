// What the backend says of a stored file that it could not read. The error of a damaged file ends
// with where the file was kept beside itself before anything could replace it.

const KEPT_AS = / \(the unreadable file was kept as ([\s\S]+)\)$/;

// The path the damaged file was kept under, or null when the error names none.
function keptAsideOf(error: unknown): string | null {
  const match = KEPT_AS.exec(String(error));
  return match ? match[1] : null;
}

// One plain line for the presenter: what could not be read and, when it was kept, where.
export function unreadableFileLine(subject: string, error: unknown): string {
  const kept = keptAsideOf(error);
  const line = `${subject} could not be read.`;
  return kept === null ? line : `${line} The file was kept as ${kept}.`;
}
