// Pure rules of a streamed reply: the text of one received chunk and the
// typewriter that shows the backlog at a steady pace.
import { isJsonObject, parseJsonOrUndefined } from '../json';

/** The typewriter's tick; the store is updated at most once per tick. */
export const REPLY_TYPEWRITER_INTERVAL_MS = 16;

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
