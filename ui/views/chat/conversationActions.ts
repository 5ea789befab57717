// What the sidebar and the File menu do to conversations: start a new one
// and export one.
import { saveConversationExport } from '../../lib/chat/conversationExport';
import { showErrorAlert } from '../../lib/exportFile';
import type { Conversation } from '../../lib/chatTypes';
import { loadMessages } from '../../lib/persistence';
import { useChatStore } from '../../store/chatStore';

/** Starts an empty conversation titled "New conversation" in the current language and opens it. */
export function startNewConversation(title: string): void {
  const now = new Date().toISOString();
  const chat = useChatStore.getState();
  const id = crypto.randomUUID();
  chat.addConversation({ id, title, createdAt: now, updatedAt: now });
  chat.setActiveConversation(id, { skipLoad: true });
  chat.setMessages([]);
}

export interface ExportFailureReport {
  /** Put in front of the error's message in the message box ("Error: "). */
  errorPrefix: string;
  /** The console line's text before the error ("[ChatSidebar] export failed:"). */
  logText: string;
}

/**
 * Exports the conversation with its messages (the store's when loaded
 * there); a cancelled save dialog ends quietly, a failure is logged and
 * shown in a message box. Never rejects.
 */
export async function exportConversation(conversation: Conversation, failure: ExportFailureReport): Promise<void> {
  try {
    const chat = useChatStore.getState();
    const inStore = chat.messages.filter((m) => m.convId === conversation.id);
    const messages = inStore.length > 0 ? inStore : await loadMessages(conversation.id);
    await saveConversationExport(conversation, messages);
  } catch (e) {
    console.error(failure.logText, e);
    await showErrorAlert(failure.errorPrefix + (e instanceof Error ? e.message : String(e))).catch(() => undefined);
  }
}
