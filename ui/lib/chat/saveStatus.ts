// The chat input's save status line: one status at a time, a new one
// replacing the old; the success line goes after 6 s, the error line after
// 12 s, the pending line stays until replaced. The input subscribes
// (useSyncExternalStore) and the user may dismiss it at any time.
import type { SaveStatus } from './saveRequest';

let current: SaveStatus | null = null;
let expiry: ReturnType<typeof setTimeout> | null = null;
const listeners = new Set<() => void>();

function publish(next: SaveStatus | null): void {
  if (expiry !== null) clearTimeout(expiry);
  expiry = null;
  current = next;
  if (next?.lifetimeMs != null) {
    expiry = setTimeout(() => {
      if (current === next) publish(null);
    }, next.lifetimeMs);
  }
  for (const listener of listeners) listener();
}

/** The status shown now, or null. */
export function getSaveStatus(): SaveStatus | null {
  return current;
}

/** Calls `listener` after every change; returns the function that stops it. */
export function subscribeSaveStatus(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function showSaveStatus(status: SaveStatus): void {
  publish(status);
}

export function dismissSaveStatus(): void {
  publish(null);
}
