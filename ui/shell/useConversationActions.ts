// New conversation and export from the File menu and Ctrl+N, on the chat
// store. Export takes the active conversation with the messages the store
// holds; without one it says so in a message box.
import { useCallback } from 'react';
import { useNavigate } from 'react-router-dom';
import { message } from '../lib/host/dialog';
import { saveConversationExport } from '../lib/chat/conversationExport';
import { showErrorAlert } from '../lib/exportFile';
import { useTranslation } from '../i18n/useTranslation';
import { useChatStore } from '../store/chatStore';
import { startNewConversation } from '../views/chat/conversationActions';

export interface ConversationActions {
  newConversation: (() => void) | null;
  exportConversation: (() => Promise<void>) | null;
}

export function useConversationActions(): ConversationActions {
  const { t } = useTranslation();
  const navigate = useNavigate();

  const newConversation = useCallback(() => {
    startNewConversation(t('sidebar.newChat'));
    navigate('/chat');
  }, [navigate, t]);

  const exportConversation = useCallback(async () => {
    const { conversations, activeConversationId, messages } = useChatStore.getState();
    const conversation = conversations.find((c) => c.id === activeConversationId);
    if (!conversation) {
      await message(t('chat.noConversation')).catch(() => undefined);
      return;
    }
    try {
      // A cancelled dialog ends quietly.
      await saveConversationExport(
        conversation,
        messages.filter((m) => m.convId === conversation.id),
      );
    } catch (e) {
      console.error('[MenuBar] export failed:', e);
      await showErrorAlert(t('common.errorPrefix') + (e instanceof Error ? e.message : String(e))).catch(() => undefined);
    }
  }, [t]);

  return { newConversation, exportConversation };
}
