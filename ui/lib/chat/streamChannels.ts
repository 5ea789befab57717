// The host's command and event channels of a streamed turn, loaded at every
// turn. A turn whose channels cannot be loaded runs as one non-streamed
// request instead (`runFallbackTurn`); tests put a failing loader in place
// to drive that road.
import type { ApiRequest } from '../host/commands';
import type { HostEvent, HostEvents, UnlistenFn } from '../host/events';

export type StreamEventName = 'chat-stream-chunk' | 'chat-stream-headers' | 'chat-stream-error' | 'chat-stream-done';

export interface StreamChannels {
  /** Resolves once the stream has ended (after its last event); rejects with the host's text when nothing was sent. */
  streamChatRequest(req: ApiRequest): Promise<null>;
  abortChatStream(): Promise<null>;
  /** Resolves once the host has registered the listener. */
  listen<K extends StreamEventName>(event: K, handler: (e: HostEvent<HostEvents[K]>) => void): Promise<UnlistenFn>;
}

export type StreamChannelsLoader = () => Promise<StreamChannels>;

async function loadHostChannels(): Promise<StreamChannels> {
  const [{ invoke }, { listen }] = await Promise.all([import('../host/commands'), import('../host/events')]);
  return {
    streamChatRequest: (req) => invoke('stream_chat_request', { req }),
    abortChatStream: () => invoke('abort_chat_stream'),
    listen,
  };
}

let loader: StreamChannelsLoader = loadHostChannels;

/** Replaces how the channels are loaded; null restores the host's. */
export function setStreamChannelsLoader(next: StreamChannelsLoader | null): void {
  loader = next ?? loadHostChannels;
}

export function loadStreamChannels(): Promise<StreamChannels> {
  return loader();
}
