// Whether the page's changes still reach the database file. A write the
// host refuses because the file is read-only or its disk is full is no
// passing fault: the writes after it fail the same way, each only with a
// console warning (the stores write without waiting), and what the user
// does from then on is gone at the next start. The first such refusal is
// kept for the rest of the page's life, and the page says so once; a write
// that succeeds later does not undo it, since the ones before it are lost.

export type UnsavedCause = 'read-only' | 'disk-full';

// SQLite's own texts (SQLITE_READONLY and its variants, SQLITE_FULL), which
// the host's SQL plug-in passes on unchanged.
const CAUSES: readonly (readonly [RegExp, UnsavedCause])[] = [
  [/attempt to write a readonly database/i, 'read-only'],
  [/database or disk is full/i, 'disk-full'],
];

/** The cause a failed statement's error names, or null for any other failure (a constraint, a busy file, a bad statement). */
export function unsavedCauseOf(error: unknown): UnsavedCause | null {
  const text = error instanceof Error ? error.message : String(error);
  return CAUSES.find(([pattern]) => pattern.test(text))?.[1] ?? null;
}

let cause: UnsavedCause | null = null;
const listeners = new Set<() => void>();

/** Called with every failed statement's error; the first read-only or disk-full one is kept and announced. */
export function noteWriteFailure(error: unknown): void {
  if (cause !== null) return;
  const found = unsavedCauseOf(error);
  if (found === null) return;
  cause = found;
  console.warn('[db] changes are not being saved:', error);
  for (const listener of [...listeners]) listener();
}

/** Why this page's changes are not being saved, or null while they are. */
export function unsavedChangesCause(): UnsavedCause | null {
  return cause;
}

/** Calls `listener` when the cause becomes known; the returned function removes it. */
export function subscribeUnsavedChanges(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
