// The conversation list beside the chat: a new conversation, the
// conversations grouped by the local day they were created, a context menu
// to rename, export or delete one, and the account's totals in the footer.
import { MessageSquare, Plus, Zap } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useCurrency } from '../../hooks/useCurrency';
import { useSyncFrequencyRefresh } from '../../hooks/useSyncFrequencyRefresh';
import { useTranslation, type TranslationKey } from '../../i18n/useTranslation';
import type { Conversation } from '../../lib/chatTypes';
import { useChatStore } from '../../store/chatStore';
import { useSettingsStore } from '../../store/settingsStore';
import { exportConversation, startNewConversation } from './conversationActions';
import { ConversationGroupLabel } from './ConversationGroupLabel';
import { groupConversations, quickChatTitle, type ConversationGroup } from './sidebarRules';
import { readSidebarTotals, type SidebarTotals } from './sidebarTotals';

/** The totals reload this long after the number of messages changed; a newer change restarts the wait. */
export const TOTALS_RELOAD_DELAY_MS = 1200;

const GROUP_LABELS: Record<ConversationGroup, TranslationKey> = {
  today: 'sidebar.today',
  yesterday: 'sidebar.yesterday',
  older: 'sidebar.older',
};


function useSidebarTotals(): SidebarTotals | null {
  const [totals, setTotals] = useState<SidebarTotals | null>(null);
  const messageCount = useChatStore((s) => s.messages.length);
  const syncFrequency = useSettingsStore((s) => s.syncFrequency);
  const mounted = useRef(true);
  const reload = useCallback(() => {
    readSidebarTotals().then(
      (t) => mounted.current && setTotals(t),
      // A failed load keeps the last figures.
      () => undefined,
    );
  }, []);
  useEffect(() => {
    mounted.current = true;
    reload();
    return () => {
      mounted.current = false;
    };
  }, [reload]);
  useSyncFrequencyRefresh(syncFrequency, reload);
  useEffect(() => {
    if (messageCount === 0) return;
    const timer = setTimeout(reload, TOTALS_RELOAD_DELAY_MS);
    return () => clearTimeout(timer);
  }, [messageCount, reload]);
  return totals;
}

interface MenuState {
  conversation: Conversation;
  x: number;
  y: number;
}

function ConversationEntry({
  conversation,
  active,
  editing,
  onOpen,
  onMenu,
  onRenamed,
}: {
  conversation: Conversation;
  active: boolean;
  editing: boolean;
  onOpen(): void;
  onMenu(x: number, y: number): void;
  onRenamed(): void;
}) {
  const quick = quickChatTitle(conversation.title);
  const [draft, setDraft] = useState(conversation.title);
  const done = useRef(false);
  useEffect(() => {
    if (editing) {
      setDraft(conversation.title);
      done.current = false;
    }
  }, [editing, conversation.title]);

  const commit = (apply: boolean) => {
    if (done.current) return;
    done.current = true;
    const title = draft.trim();
    if (apply && title !== '') useChatStore.getState().renameConversation(conversation.id, title);
    onRenamed();
  };

  if (editing) {
    return (
      <li className="px-2 py-0.5">
        <input
          autoFocus
          value={draft}
          data-testid="rename-input"
          aria-label={conversation.title}
          onChange={(e) => setDraft(e.target.value)}
          onBlur={() => commit(true)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') commit(true);
            else if (e.key === 'Escape') commit(false);
          }}
          className="w-full rounded-md border border-orva-accent bg-orva-light-bg px-2 py-1.5 text-sm outline-none dark:bg-orva-dark-bg"
        />
      </li>
    );
  }
  return (
    <li>
      <button
        type="button"
        data-testid="conversation-entry"
        data-active={active}
        aria-current={active ? 'true' : undefined}
        onClick={onOpen}
        onContextMenu={(e) => {
          e.preventDefault();
          onMenu(e.clientX, e.clientY);
        }}
        className={`relative flex w-full items-center gap-2 px-3 py-1.5 text-left text-sm ${
          active
            ? 'bg-orva-accent/10 text-orva-accent before:absolute before:inset-y-1 before:left-0 before:w-0.5 before:rounded before:bg-orva-accent'
            : 'hover:bg-black/5 dark:hover:bg-white/5'
        }`}
      >
        {quick !== null ? (
          <Zap size={14} aria-hidden className="shrink-0 text-orva-warning" />
        ) : (
          <MessageSquare size={14} aria-hidden className="shrink-0 opacity-70" />
        )}
        <span className="min-w-0 flex-1 truncate">{quick ?? conversation.title}</span>
      </button>
    </li>
  );
}

export function ChatSidebar() {
  const { t, language } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const conversations = useChatStore((s) => s.conversations);
  const activeId = useChatStore((s) => s.activeConversationId);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [editingId, setEditingId] = useState<string | null>(null);
  const totals = useSidebarTotals();
  const groups = groupConversations(conversations);
  const numberFormat = new Intl.NumberFormat(language === 'nb' ? 'nb-NO' : 'en-US');

  useEffect(() => {
    if (!menu) return;
    const escape = (e: KeyboardEvent) => e.key === 'Escape' && setMenu(null);
    document.addEventListener('keydown', escape);
    return () => document.removeEventListener('keydown', escape);
  }, [menu]);

  const menuAction = (run: (c: Conversation) => void) => () => {
    if (!menu) return;
    setMenu(null);
    run(menu.conversation);
  };

  return (
    <aside
      data-testid="chat-sidebar"
      className="flex w-64 shrink-0 flex-col border-r border-orva-light-border bg-orva-light-surface dark:border-orva-dark-border dark:bg-orva-dark-surface"
    >
      <div className="flex flex-col gap-2 px-3 pb-1 pt-3">
        <h2 className="text-sm font-semibold">{t('chat.chatSidebarTitle')}</h2>
        <button
          type="button"
          data-testid="new-chat"
          onClick={() => startNewConversation(t('sidebar.newChat'))}
          className="flex w-full items-center justify-center gap-1.5 rounded-md fill-accent-button px-2 py-1.5 text-sm font-medium"
        >
          <Plus size={14} aria-hidden />
          {t('sidebar.newChat')}
        </button>
      </div>
      <nav className="min-h-0 flex-1 overflow-y-auto pb-2" aria-label={t('chat.chatSidebarTitle')}>
        {conversations.length === 0 ? (
          <p className="px-3 py-4 text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('chat.noConversations')}</p>
        ) : (
          (Object.keys(GROUP_LABELS) as ConversationGroup[]).map(
            (group) =>
              groups[group].length > 0 && (
                <section key={group} data-testid={`conversation-group-${group}`}>
                  <ConversationGroupLabel label={t(GROUP_LABELS[group])} />
                  <ul>
                    {groups[group].map((c) => (
                      <ConversationEntry
                        key={c.id}
                        conversation={c}
                        active={c.id === activeId}
                        editing={c.id === editingId}
                        onOpen={() => useChatStore.getState().setActiveConversation(c.id)}
                        onMenu={(x, y) => setMenu({ conversation: c, x, y })}
                        onRenamed={() => setEditingId(null)}
                      />
                    ))}
                  </ul>
                </section>
              ),
          )
        )}
      </nav>
      <footer data-testid="sidebar-totals" className="border-t border-orva-light-border px-3 py-2.5 text-xs dark:border-orva-dark-border">
        <div className="mb-1 font-semibold text-orva-light-muted dark:text-orva-dark-muted">{t('chat.totalSaved')}</div>
        <div className="flex justify-between">
          <span className="text-orva-light-muted dark:text-orva-dark-muted">{t('common.tokens')}</span>
          <span data-testid="sidebar-tokens" className="font-mono text-orva-success">
            {'+' + numberFormat.format(totals?.tokensUsed ?? 0)}
          </span>
        </div>
        <div className="flex justify-between">
          <span className="text-orva-light-muted dark:text-orva-dark-muted">{t('chat.costSaved')}</span>
          <span data-testid="sidebar-savings" className="font-mono text-orva-success">
            {formatCostPrecise(totals?.customerSavingsUsd ?? 0)}
          </span>
        </div>
      </footer>
      {menu && (
        <>
          <div className="fixed inset-0 z-40" data-testid="menu-layer" onClick={() => setMenu(null)} onContextMenu={(e) => { e.preventDefault(); setMenu(null); }} />
          <div
            role="menu"
            data-testid="conversation-menu"
            style={{ left: menu.x, top: menu.y }}
            className="fixed z-50 w-40 overflow-hidden rounded-md border border-orva-light-border bg-orva-light-bg py-1 text-sm shadow-lg dark:border-orva-dark-border dark:bg-orva-dark-surface"
          >
            <button type="button" role="menuitem" autoFocus onClick={menuAction((c) => setEditingId(c.id))} className="block w-full px-3 py-1.5 text-left hover:bg-black/5 dark:hover:bg-white/5">
              {t('chat.rename')}
            </button>
            <button
              type="button"
              role="menuitem"
              onClick={menuAction(
                (c) => void exportConversation(c, { errorPrefix: t('common.errorPrefix'), logText: '[ChatSidebar] export failed:' }),
              )}
              className="block w-full px-3 py-1.5 text-left hover:bg-black/5 dark:hover:bg-white/5"
            >
              {t('chat.export')}
            </button>
            <div className="my-1 border-t border-orva-light-border dark:border-orva-dark-border" role="separator" />
            <button
              type="button"
              role="menuitem"
              onClick={menuAction((c) => useChatStore.getState().deleteConversation(c.id))}
              className="block w-full px-3 py-1.5 text-left text-orva-danger hover:bg-orva-danger/10"
            >
              {t('chat.delete')}
            </button>
          </div>
        </>
      )}
    </aside>
  );
}
