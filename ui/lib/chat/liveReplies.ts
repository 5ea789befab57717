// The replies of turns still running, by conversation. A turn keeps
// accumulating its reply while its conversation is closed, and its stored
// placeholder stays empty until the end; a load of that conversation shows
// the reply as the turn holds it (the text shown so far and the usage fields
// already applied) in place of that placeholder, and the turn streams on
// into it. Page thread only.
import type { Message } from '../chatTypes';

const running = new Map<string, Message>();

/**
 * Makes `reply` (the turn's own record, which the turn goes on changing)
 * what a load shows for its id; the returned function ends that, once the
 * stored reply has replaced the placeholder.
 */
export function showLiveReply(reply: Message): () => void {
  running.set(reply.id, reply);
  return () => {
    if (running.get(reply.id) === reply) running.delete(reply.id);
  };
}

/** Copies of the running replies of the conversation, in the order their turns started. */
export function liveRepliesOf(convId: string): Message[] {
  const out: Message[] = [];
  for (const reply of running.values()) if (reply.convId === convId) out.push({ ...reply });
  return out;
}
