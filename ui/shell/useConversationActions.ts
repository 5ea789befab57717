// New conversation and export from the File menu and Ctrl+N; null while
// the chat store is not available to the frame.
export interface ConversationActions {
  newConversation: (() => void) | null;
  exportConversation: (() => Promise<void>) | null;
}

export function useConversationActions(): ConversationActions {
  return { newConversation: null, exportConversation: null };
}
