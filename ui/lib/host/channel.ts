// The raw command channel to the native host.
//
// The host registers a script message handler "ipc" with reply: postMessage
// of the message's JSON text, {"cmd", "args"}, answers a promise that
// resolves with the JSON text of the command's value or rejects with an
// Error whose message is the command's one error text. Text crosses to the
// host in one piece, where a value would be copied element by element.
// This module turns that into a resolved value or a rejection with the plain
// text, and receives the host's events. Nothing else in the page touches
// window.webkit.

type Reply = Promise<unknown>;

interface IpcHandler {
  /** The message's JSON text. */
  postMessage(message: string): Reply;
}

interface HostWindow {
  webkit?: { messageHandlers?: { ipc?: IpcHandler } };
  __OVD__?: HostHooks;
}

/** What the host calls in the page (by evaluating a small script). */
export interface HostHooks {
  /** One event for this page: its name, the listener ids it is for, the payload as JSON text. */
  onEvent(event: string, ids: number[], payloadJson: string): void;
  /** The calling window's label ("main", "quickchat"), set by the host at document start. */
  label?: string;
}

/** A transport that the tests can put in place of the web view's channel. */
export interface Transport {
  call(cmd: string, args: Record<string, unknown>): Promise<string>;
}

let transport: Transport | null = null;

/** Replaces the transport (the page's tests drive the real host through the headless harness). */
export function setTransport(t: Transport | null): void {
  transport = t;
}

function webViewTransport(): Transport | null {
  const ipc = (globalThis as unknown as HostWindow).webkit?.messageHandlers?.ipc;
  if (!ipc) return null;
  return {
    async call(cmd, args) {
      try {
        const reply = await ipc.postMessage(`{"cmd":${JSON.stringify(cmd)},"args":${argsJson(args)}}`);
        return typeof reply === 'string' ? reply : 'null';
      } catch (e) {
        // The host rejects with an Error whose message is exactly the text.
        throw e instanceof Error ? e.message : String(e);
      }
    },
  };
}

/** Each byte value's decimal digits: DIGITS[4 b] is their count, the next three their character codes. */
const DIGITS = (() => {
  const table = new Uint8Array(256 * 4);
  for (let b = 0; b < 256; b++) {
    const text = String(b);
    table[b * 4] = text.length;
    for (let k = 0; k < text.length; k++) table[b * 4 + 1 + k] = text.charCodeAt(k);
  }
  return table;
})();
const COMMA = 44;
let asciiDecoder: TextDecoder | null = null;

/**
 * The text `bytes.join(',')`, the byte values in decimal with commas
 * between, written as ASCII codes from a table and decoded in one piece:
 * for a megabyte a fraction of the array's own join, which makes a text
 * of each number first.
 */
export function byteListText(bytes: Uint8Array): string {
  const n = bytes.length;
  if (n === 0) return '';
  let length = n - 1;
  for (let i = 0; i < n; i++) length += DIGITS[bytes[i]! * 4]!;
  const out = new Uint8Array(length);
  let o = 0;
  for (let i = 0; i < n; i++) {
    const d = bytes[i]! * 4;
    const count = DIGITS[d]!;
    out[o] = DIGITS[d + 1]!;
    if (count > 1) {
      out[o + 1] = DIGITS[d + 2]!;
      if (count > 2) out[o + 2] = DIGITS[d + 3]!;
    }
    o += count;
    if (o < length) out[o++] = COMMA;
  }
  asciiDecoder ??= new TextDecoder();
  return asciiDecoder.decode(out);
}

/**
 * The JSON text of a command's arguments. A Uint8Array member is written as
 * the list of its byte values (`byteListText`): for a megabyte far cheaper
 * than a list of numbers made and written one by one.
 */
export function argsJson(args: Record<string, unknown>): string {
  const plain: Record<string, unknown> = {};
  const byteLists: string[] = [];
  for (const [key, value] of Object.entries(args)) {
    if (value instanceof Uint8Array) byteLists.push(`${JSON.stringify(key)}:[${byteListText(value)}]`);
    else plain[key] = value;
  }
  const text = JSON.stringify(plain);
  if (byteLists.length === 0) return text;
  return text === '{}' ? `{${byteLists.join(',')}}` : `${text.slice(0, -1)},${byteLists.join(',')}}`;
}

/** Calls a host command; resolves with its value, rejects with its error text (a string). */
export async function call<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return JSON.parse(await callForText(cmd, args)) as T;
}

/**
 * As `call`, but resolves with the value's JSON text, unparsed: for a caller
 * that reads a large value in steps rather than in one long task.
 */
export async function callForText(cmd: string, args: Record<string, unknown> = {}): Promise<string> {
  const t = transport ?? webViewTransport();
  if (!t) throw `host channel unavailable: ${cmd}`;
  return t.call(cmd, args);
}

type EventHandler = (payload: unknown) => void;
const handlers = new Map<number, EventHandler>();
let nextHandlerId = 1;

/** Registers a page-side handler; the returned id is what the host is told. */
export function addEventHandler(handler: EventHandler): number {
  const id = nextHandlerId++;
  handlers.set(id, handler);
  return id;
}

export function removeEventHandler(id: number): void {
  handlers.delete(id);
}

/** Delivers one event to the listed handlers (called by the host, or by a test transport). */
export function deliverEvent(_event: string, ids: number[], payloadJson: string): void {
  let payload: unknown;
  try {
    payload = JSON.parse(payloadJson);
  } catch {
    payload = payloadJson;
  }
  for (const id of ids) {
    const h = handlers.get(id);
    if (!h) continue;
    try {
      h(payload);
    } catch (e) {
      console.error('[host] event handler failed', e);
    }
  }
}

const hostWindow = globalThis as unknown as HostWindow;
hostWindow.__OVD__ = { ...(hostWindow.__OVD__ ?? {}), onEvent: deliverEvent };

/** The label of this page's window, as the host told it ("main" when unknown). */
export function currentWindowLabel(): string {
  return hostWindow.__OVD__?.label ?? 'main';
}
