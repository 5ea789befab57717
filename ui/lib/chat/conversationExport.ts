// The conversation export file, written by the sidebar and the menu bar.
import type { Conversation, ConversationExport, Message } from '../chatTypes';

/** The export of a conversation and its messages as the store holds them: JSON with two-space indentation. */
export function conversationExportText(
  conversation: Conversation,
  messages: readonly Message[],
  exportedAt: Date = new Date(),
): string {
  const file: ConversationExport = { conversation, messages: [...messages], exportedAt: exportedAt.toISOString() };
  return JSON.stringify(file, null, 2);
}
