// App-wide events between the host and the pages of both windows.
import { addEventHandler, call, removeEventHandler } from './channel';

export interface HostEvents {
  'chat-stream-headers': Record<string, string>;
  'chat-stream-chunk': string;
  'chat-stream-error': string;
  'chat-stream-done': string;
  'quickchat:open-in-main': unknown;
  /** The main page's interface language, announced to the quick-chat page. */
  'ovd:language': { language: string };
  /** The quick-chat page asks the main page to announce its language. */
  'quickchat:language-request': null;
}

export interface HostEvent<T> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => void;

/**
 * Listens to an event. Resolves once the host has registered the listener,
 * so nothing emitted after that is missed.
 */
export async function listen<K extends keyof HostEvents>(
  event: K,
  handler: (e: HostEvent<HostEvents[K]>) => void,
): Promise<UnlistenFn> {
  const id = addEventHandler((payload) => handler({ event, payload: payload as HostEvents[K] }));
  try {
    await call('plugin:event|listen', { event, handler: id });
  } catch (e) {
    removeEventHandler(id);
    throw e;
  }
  return () => {
    removeEventHandler(id);
    void call('plugin:event|unlisten', { event, eventId: id }).catch(() => undefined);
  };
}

/** Emits an event to every window that listens to it. */
export async function emit<K extends keyof HostEvents>(event: K, payload?: HostEvents[K]): Promise<void> {
  await call('plugin:event|emit', { event, payload: payload ?? null });
}

/** Emits an event to the windows with one label. */
export async function emitTo<K extends keyof HostEvents>(
  target: string,
  event: K,
  payload?: HostEvents[K],
): Promise<void> {
  await call('plugin:event|emit_to', { target, event, payload: payload ?? null });
}
