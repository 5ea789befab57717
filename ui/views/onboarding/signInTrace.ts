// The sign-in trace: the newest 40 lines of what the sign-in did, kept in
// local storage so that it survives a restart, for support to read.
export const SIGNIN_TRACE_KEY = 'ovd_signin_trace';
export const SIGNIN_TRACE_MAX_LINES = 40;

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** "[HH:MM:SS.mmm] " in UTC, then the text. */
export function traceLine(at: Date, text: string): string {
  const stamp = `${pad(at.getUTCHours())}:${pad(at.getUTCMinutes())}:${pad(at.getUTCSeconds())}.${pad(at.getUTCMilliseconds(), 3)}`;
  return `[${stamp}] ${text}`;
}

/** The lines with `line` added, keeping the newest 40. */
export function appendTraceLine(lines: readonly string[], line: string): string[] {
  return [...lines, line].slice(-SIGNIN_TRACE_MAX_LINES);
}

/** The stored lines; none when the entry is missing or not a list of texts. */
export function loadTrace(storage: Pick<Storage, 'getItem'> | undefined = globalThis.localStorage): string[] {
  try {
    const stored: unknown = JSON.parse(storage?.getItem(SIGNIN_TRACE_KEY) ?? '[]');
    return Array.isArray(stored) ? stored.filter((l): l is string => typeof l === 'string').slice(-SIGNIN_TRACE_MAX_LINES) : [];
  } catch {
    return [];
  }
}

/** Rewrites the entry; an empty trace removes it. A storage failure is ignored. */
export function saveTrace(lines: readonly string[], storage: Pick<Storage, 'setItem' | 'removeItem'> | undefined = globalThis.localStorage): void {
  try {
    if (lines.length === 0) storage?.removeItem(SIGNIN_TRACE_KEY);
    else storage?.setItem(SIGNIN_TRACE_KEY, JSON.stringify(lines));
  } catch {
    // The trace is a help for support; the sign-in goes on without it.
  }
}
