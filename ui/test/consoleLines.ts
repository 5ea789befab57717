// The page's console as text, for tests that check what is logged (the
// exact lines, and that no secret is ever among them).
import { vi } from 'vitest';

const LEVELS = ['debug', 'info', 'log', 'warn', 'error'] as const;
export type ConsoleLevel = (typeof LEVELS)[number];

export interface ConsoleLine {
  level: ConsoleLevel;
  /** The arguments joined by spaces; an Error as its message, other objects as JSON. */
  text: string;
}

function format(args: unknown[]): string {
  return args
    .map((a) => {
      if (typeof a === 'string') return a;
      if (a instanceof Error) return a.message;
      try {
        return JSON.stringify(a);
      } catch {
        return String(a);
      }
    })
    .join(' ');
}

/** Captures every console line from now on, silently; `vi.restoreAllMocks()` ends it. */
export function captureConsole(): ConsoleLine[] {
  const lines: ConsoleLine[] = [];
  for (const level of LEVELS) {
    vi.spyOn(console, level).mockImplementation((...args: unknown[]) => {
      lines.push({ level, text: format(args) });
    });
  }
  return lines;
}

/** The lines that contain any of the secrets (empty texts ignored). */
export function linesHolding(lines: readonly ConsoleLine[], secrets: readonly (string | null | undefined)[]): ConsoleLine[] {
  const wanted = secrets.filter((s): s is string => !!s);
  return lines.filter((l) => wanted.some((s) => l.text.includes(s)));
}
