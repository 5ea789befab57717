// The raw command channel to the native host.
//
// The host registers a script message handler "ipc" with reply: postMessage
// of the JSON text of {cmd, args} answers a promise that resolves with the
// JSON text of the command's value or rejects with an Error whose message is
// the command's one error text. (The host takes the object itself too; one
// string crosses to it at a fraction of the cost of an object, which it would
// rebuild and write out as JSON again.)
// This module turns that into a resolved value or a rejection with the plain
// text, and receives the host's events. Nothing else in the page touches
// window.webkit.

type Reply = Promise<unknown>;

interface IpcHandler {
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
        const reply = await ipc.postMessage(JSON.stringify({ cmd, args }));
        return typeof reply === 'string' ? reply : 'null';
      } catch (e) {
        // The host rejects with an Error whose message is exactly the text.
        throw e instanceof Error ? e.message : String(e);
      }
    },
  };
}

/** Calls a host command; resolves with its value, rejects with its error text (a string). */
export async function call<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const t = transport ?? webViewTransport();
  if (!t) throw `host channel unavailable: ${cmd}`;
  const text = await t.call(cmd, args);
  return JSON.parse(text) as T;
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
