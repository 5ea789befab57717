// The conversation export file, written by the sidebar and the menu bar:
// its text, its proposed file name, and the save itself (`saveJsonFile`).
import type { Conversation, ConversationExport, Message } from '../chatTypes';
import { saveJsonFile } from '../exportFile';

/** The export of a conversation and its messages as the store holds them: JSON with two-space indentation. */
export function conversationExportText(
  conversation: Conversation,
  messages: readonly Message[],
  exportedAt: Date = new Date(),
): string {
  const file: ConversationExport = { conversation, messages: [...messages], exportedAt: exportedAt.toISOString() };
  return JSON.stringify(file, null, 2);
}

/** The title ("conversation" when empty) with every run of characters other than ASCII letters and digits as "-", and ".json". */
export function conversationExportName(title: string): string {
  return (title === '' ? 'conversation' : title).replace(/[^A-Za-z0-9]+/g, '-') + '.json';
}

/**
 * Asks where to save the export and writes it; false when the user cancelled.
 * The dialog's and the write's failures reach the caller unchanged.
 */
export function saveConversationExport(conversation: Conversation, messages: readonly Message[]): Promise<boolean> {
  return saveJsonFile(conversationExportName(conversation.title), conversationExportText(conversation, messages));
}
