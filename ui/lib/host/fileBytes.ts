// A file's bytes from `read_file_bytes`, whose value is a JSON array of
// numbers: a PDF of a few megabytes is an array text of several times that,
// and parsing it in one piece holds the page for hundreds of milliseconds.
// It is read here in slices, each its own task, so the window keeps
// painting meanwhile.
import { callForText } from './channel';

/** Characters of the array text read in one task. */
export const BYTES_TEXT_SLICE = 1 << 18;

/** The next task: a message to ourselves, which no timer clamping delays. */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

const COMMA = 44;
const OPEN = 91;
const CLOSE = 93;
const ZERO = 48;
const NINE = 57;
const isSpace = (c: number) => c === 32 || c === 9 || c === 10 || c === 13;

/**
 * The bytes of a JSON array of whole numbers 0 to 255 ("[37,80,68]"), read
 * `slice` characters per task with `pause` between slices. Anything else
 * (a fraction, a sign, a number above 255, a trailing comma) rejects.
 */
export async function bytesFromJsonText(text: string, slice = BYTES_TEXT_SLICE, pause: () => Promise<void> = nextTask): Promise<Uint8Array> {
  const fail = (at: number): never => {
    throw new Error(`read_file_bytes: not an array of bytes at character ${at}`);
  };
  // At most one byte per two characters ("1," each), the brackets aside.
  const out = new Uint8Array(Math.max(0, Math.ceil((text.length - 1) / 2)));
  let n = 0;
  let i = 0;
  while (i < text.length && isSpace(text.charCodeAt(i))) i++;
  if (text.charCodeAt(i) !== OPEN) fail(i);
  i++;
  let expectValue = true;
  let closed = false;
  let sliceEnd = i + slice;
  while (i < text.length) {
    if (i >= sliceEnd) {
      await pause();
      sliceEnd = i + slice;
    }
    const c = text.charCodeAt(i);
    if (isSpace(c)) {
      i++;
    } else if (c === CLOSE) {
      // "[]" or after a value; never after a comma.
      if (expectValue && n > 0) fail(i);
      closed = true;
      i++;
      break;
    } else if (c === COMMA) {
      if (expectValue) fail(i);
      expectValue = true;
      i++;
    } else if (c >= ZERO && c <= NINE && expectValue) {
      let value = 0;
      const start = i;
      while (i < text.length) {
        const d = text.charCodeAt(i);
        if (d < ZERO || d > NINE) break;
        value = value * 10 + (d - ZERO);
        i++;
      }
      // "0" alone, never a leading zero (as JSON writes numbers).
      if ((text.charCodeAt(start) === ZERO && i - start > 1) || value > 255) fail(start);
      out[n++] = value;
      expectValue = false;
    } else {
      fail(i);
    }
  }
  while (i < text.length && isSpace(text.charCodeAt(i))) i++;
  if (!closed || i !== text.length) fail(i);
  return out.slice(0, n);
}

/** `read_file_bytes` of `path`; rejects with the host's error text, as `invoke` does. */
export async function readFileBytes(path: string): Promise<Uint8Array> {
  return bytesFromJsonText(await callForText('read_file_bytes', { path }));
}
