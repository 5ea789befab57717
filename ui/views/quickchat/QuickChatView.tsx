// The quick-chat window's page: one line of input and the last answer. It
// lives as long as the window's page, across hides and shows.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { ExternalLink, Loader2, Send, X } from 'lucide-react';
import { useTranslation } from '../../i18n/useTranslation';
import { emit } from '../../lib/host/events';
import { createWindow, getAllWindows, getCurrentWindow } from '../../lib/host/window';
import { useChatStore } from '../../store/chatStore';
import { QuickCommandMenu } from '../chat/QuickCommandMenu';
import { sendQuickQuestion } from './quickQuestion';

/** The main window as the host defines it at start, for when it has been closed. */
const MAIN_WINDOW = {
  label: 'main',
  url: 'index.html',
  title: 'Orva Vendrel',
  width: 1200,
  height: 800,
  minWidth: 900,
  minHeight: 600,
  center: true,
  maximized: true,
  decorations: false,
};

const BRAND_INITIAL = 'O';
const ESC_HINT = 'Esc';

async function showMainWindow(): Promise<void> {
  const main = (await getAllWindows()).find((w) => w.label === 'main');
  if (main === undefined) {
    await createWindow(MAIN_WINDOW);
    return;
  }
  await main.show();
  await main.unminimize();
  await main.setFocus();
}

export function QuickChatView() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [input, setInput] = useState('');
  const [answer, setAnswer] = useState<{ text: string; failed: boolean } | null>(null);
  const [busy, setBusy] = useState(false);
  const lastConvId = useRef<string | null>(null);
  const inputRef = useRef<HTMLInputElement>(null);

  // The page's start-up already applies the theme and language, follows the
  // settings of the main window and loads the secrets and the proxy key in
  // this window too; the view only takes the focus: when it opens and once an
  // answer frees the input, and each time the window is shown and focused again.
  useEffect(() => {
    if (!busy) inputRef.current?.focus();
  }, [busy]);
  useEffect(() => {
    const onWindowFocus = () => {
      if (document.activeElement === null || document.activeElement === document.body) inputRef.current?.focus();
    };
    window.addEventListener('focus', onWindowFocus);
    return () => window.removeEventListener('focus', onWindowFocus);
  }, []);

  const close = useCallback(async () => {
    const current = getCurrentWindow();
    if (current.label === 'quickchat') {
      try {
        await current.hide();
        return;
      } catch {
        // Fall through to the chat route.
      }
    }
    navigate('/chat');
  }, [navigate]);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') void close();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [close]);

  const ask = async () => {
    const question = input.trim();
    if (question === '' || busy) return;
    setBusy(true);
    setAnswer(null);
    let result;
    try {
      result = await sendQuickQuestion(question);
    } finally {
      setBusy(false);
    }
    lastConvId.current = result.convId;
    setAnswer(result.text === null ? null : { text: result.text, failed: result.failed });
    if (result.asked) useChatStore.getState().setActiveConversation(result.convId);
  };

  const openInMain = async () => {
    try {
      await showMainWindow();
    } catch (e) {
      console.error('[QuickChat] open main failed:', e);
    }
    try {
      await emit('quickchat:open-in-main', { convId: lastConvId.current });
    } catch (e) {
      console.error('[QuickChat] emit event failed:', e);
    }
    await close();
  };

  const iconButton = 'rounded p-1 text-orva-light-muted hover:bg-orva-light-surface hover:text-orva-accent dark:text-orva-dark-muted dark:hover:bg-orva-dark-surface';
  return (
    <main data-testid="quickchat-frame" className="flex h-full flex-col bg-orva-light-bg text-orva-light-text dark:bg-orva-dark-bg dark:text-orva-dark-text">
      <header data-ovd-drag-region className="flex items-center gap-2 border-b border-orva-light-border px-3 py-2 dark:border-orva-dark-border">
        <span className="flex h-5 w-5 items-center justify-center rounded bg-orva-accent text-[11px] font-bold text-white">{BRAND_INITIAL}</span>
        <h1 className="text-sm font-semibold">{t('quickchat.title')}</h1>
        <span className="rounded border border-orva-light-border px-1 text-[10px] text-orva-light-muted dark:border-orva-dark-border dark:text-orva-dark-muted">{ESC_HINT}</span>
        <button type="button" className={`ml-auto ${iconButton}`} title={t('quickchat.openMain')} aria-label={t('quickchat.openMain')} onClick={() => void openInMain()} data-testid="quickchat-open-main">
          <ExternalLink size={14} />
        </button>
        <button type="button" className={iconButton} title={t('quickchat.close')} aria-label={t('quickchat.close')} onClick={() => void close()} data-testid="quickchat-close">
          <X size={14} />
        </button>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto px-3 py-2">
        {answer !== null &&
          (answer.failed ? (
            <p
              role="alert"
              className="whitespace-pre-wrap rounded-md border border-orva-danger/40 bg-orva-danger/10 px-2.5 py-1.5 text-sm text-orva-danger"
              data-testid="quickchat-answer"
            >
              {answer.text}
            </p>
          ) : (
            <p className="whitespace-pre-wrap text-sm" data-testid="quickchat-answer">
              {answer.text}
            </p>
          ))}
      </div>
      <form
        className="flex items-center gap-2 border-t border-orva-light-border px-3 py-2 dark:border-orva-dark-border"
        onSubmit={(e) => {
          e.preventDefault();
          void ask();
        }}
      >
        <QuickCommandMenu
          compact
          onSelect={(prefix) => {
            setInput((current) => prefix + current);
            inputRef.current?.focus();
          }}
        />
        <input
          ref={inputRef}
          data-testid="quickchat-input"
          className="min-w-0 flex-1 rounded-md border border-orva-light-border bg-orva-light-surface px-3 py-1.5 text-sm outline-none focus:border-orva-accent disabled:opacity-60 dark:border-orva-dark-border dark:bg-orva-dark-surface"
          placeholder={t('quickchat.placeholder')}
          aria-label={t('quickchat.placeholder')}
          value={input}
          disabled={busy}
          onChange={(e) => setInput(e.target.value)}
        />
        <button
          type="submit"
          disabled={busy || input.trim() === ''}
          aria-label={t('chat.send')}
          className="rounded-md fill-accent-button p-2 disabled:opacity-50"
          data-testid="quickchat-send"
        >
          {busy ? <Loader2 size={14} className="animate-spin" /> : <Send size={14} />}
        </button>
      </form>
    </main>
  );
}
