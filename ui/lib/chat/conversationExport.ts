// The conversation export file, written by the sidebar and the menu bar:
// its text, its proposed file name, and the save itself (native save
// dialog, then the host's `write_text_file`).
import type { Conversation, ConversationExport, Message } from '../chatTypes';
import { invoke } from '../host/commands';
import { message, save } from '../host/dialog';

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
export async function saveConversationExport(conversation: Conversation, messages: readonly Message[]): Promise<boolean> {
  const text = conversationExportText(conversation, messages);
  const path = await save({
    defaultPath: conversationExportName(conversation.title),
    filters: [{ name: 'JSON', extensions: ['json'] }],
  });
  if (path === null) return false;
  await invoke('write_text_file', { path, contents: text });
  return true;
}

/** A failure the user must acknowledge, as the native message box. */
export function showErrorAlert(text: string): Promise<void> {
  return message(text, { kind: 'error' }).then(() => undefined);
}
