// Pure rules of a streamed reply: the text of one received chunk and the
// typewriter that shows the backlog at a steady pace.
import { isJsonObject, parseJsonOrUndefined } from '../json';

/** The typewriter's tick; the store is updated at most once per tick. */
export const REPLY_TYPEWRITER_INTERVAL_MS = 16;

/**
 * The most ticks one late timer callback makes up for: a page busy drawing
 * a long reply runs the timer late, and the pace holds in time rather than
 * in callbacks; after a long stall the backlog is not dumped at once.
 */
export const TYPEWRITER_CATCH_UP_TICKS = 8;

/** The longest a turn waits for its stream to end. */
export const STREAM_WAIT_LIMIT_MS = 120_000;

const nonEmptyText = (v: unknown): string => (typeof v === 'string' ? v : '');

/**
 * The new text of one "chat-stream-chunk" payload: the first non-empty of
 * `choices[0].delta.content` (OpenAI), `delta.text` and
 * `content_block.text` (Anthropic). "" for a payload that is not JSON or
 * carries no text.
 */
export function chunkText(payload: string): string {
  const data = parseJsonOrUndefined(payload);
  if (!isJsonObject(data)) return '';
  const choice: unknown = Array.isArray(data.choices) ? data.choices[0] : undefined;
  const openAiDelta = isJsonObject(choice) && isJsonObject(choice.delta) ? choice.delta.content : undefined;
  return (
    nonEmptyText(openAiDelta) ||
    nonEmptyText(isJsonObject(data.delta) ? data.delta.text : undefined) ||
    nonEmptyText(isJsonObject(data.content_block) ? data.content_block.text : undefined)
  );
}

/**
 * One typewriter tick: n = min(length, max(2, ceil(length / 30))) units
 * from the front of the backlog, so a large backlog shrinks by about 3 % a
 * tick and a small one by 2 characters (125 a second). A cut that would
 * split a surrogate pair takes its second half too.
 */
export function typewriterStep(pending: string): { shown: string; rest: string } {
  let n = Math.min(pending.length, Math.max(2, Math.ceil(pending.length / 30)));
  const last = pending.charCodeAt(n - 1);
  if (n < pending.length && last >= 0xd800 && last <= 0xdbff) n++;
  return { shown: pending.slice(0, n), rest: pending.slice(n) };
}

/** `ticks` typewriter ticks in a row (each on what the one before left), as one piece of text. */
export function typewriterSteps(pending: string, ticks: number): { shown: string; rest: string } {
  let shown = '';
  let rest = pending;
  for (let i = 0; i < ticks && rest !== ''; i++) {
    const step = typewriterStep(rest);
    shown += step.shown;
    rest = step.rest;
  }
  return { shown, rest };
}

/**
 * The typewriter's clock: how many ticks are due at a timer callback, from
 * the time since the last one (at least 1, at most
 * `TYPEWRITER_CATCH_UP_TICKS`); fractions carry over to the next callback.
 */
export class TypewriterClock {
  private last: number;
  private owed = 0;

  constructor(private readonly now: () => number = () => performance.now()) {
    this.last = now();
  }

  /** Starts counting from now (the typewriter starts or restarts). */
  restart(): void {
    this.last = this.now();
    this.owed = 0;
  }

  due(): number {
    const now = this.now();
    this.owed = Math.min(TYPEWRITER_CATCH_UP_TICKS, this.owed + (now - this.last) / REPLY_TYPEWRITER_INTERVAL_MS);
    this.last = now;
    const ticks = Math.max(1, Math.floor(this.owed));
    this.owed = Math.max(0, this.owed - ticks);
    return ticks;
  }
}
