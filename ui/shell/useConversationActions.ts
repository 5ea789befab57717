// The File menu's conversation entries and Ctrl+N: a new conversation,
// opened on the chat, and the export of the open one.
import { useNavigate } from 'react-router-dom';
import { useTranslation } from '../i18n/useTranslation';
import { message } from '../lib/host/dialog';
import { useChatStore } from '../store/chatStore';
import { exportConversation, startNewConversation } from '../views/chat/conversationActions';

export interface ConversationActions {
  /** Adds an empty conversation titled "New conversation" (in the current language), opens it and shows the chat. */
  newConversation(): void;
  /**
   * Exports the open conversation through the save dialog; without one, a
   * message box says so. Failures are logged and shown; never rejects.
   */
  exportConversation(): Promise<void>;
}

export function useConversationActions(): ConversationActions {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return {
    newConversation() {
      startNewConversation(t('sidebar.newChat'));
      void navigate('/chat');
    },
    async exportConversation() {
      const { conversations, activeConversationId } = useChatStore.getState();
      const conversation = conversations.find((c) => c.id === activeConversationId);
      if (conversation === undefined) {
        await message(t('chat.noConversation')).catch((e: unknown) => console.warn('[MenuBar] message box failed:', e));
        return;
      }
      await exportConversation(conversation, { errorPrefix: t('common.errorPrefix'), logText: '[MenuBar] export failed:' });
    },
  };
}
