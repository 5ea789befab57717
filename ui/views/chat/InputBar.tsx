// The chat's input: attached files as chips, the save status line, the
// quick commands, the file picker, a text area that grows to 120 px, and
// one button, Send or (while a turn runs) Stop. Enter sends, Shift+Enter
// adds a line. A seed prompt from another page fills the text and, when
// asked, is sent once the input holds it. The text area takes the keyboard
// focus when the chat opens, when a conversation is opened or started, and
// after a send, so the user can type at once.
import { Paperclip, Send, Square, X } from 'lucide-react';
import { useEffect, useLayoutEffect, useRef, useState, useSyncExternalStore, type DragEvent } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import type { ChatAttachment } from '../../lib/chat/chatRequest';
import { readPastedPaths } from '../../lib/chat/pastedPaths';
import { dismissSaveStatus, getSaveStatus, subscribeSaveStatus } from '../../lib/chat/saveStatus';
import { sendChatTurn, stopChatTurn } from '../../lib/chat/sendChatTurn';
import { useChatStore } from '../../store/chatStore';
import { useSettingsStore } from '../../store/settingsStore';
import { QuickCommandMenu } from './QuickCommandMenu';

/** The text area grows with its content up to this height. */
export const INPUT_MAX_HEIGHT_PX = 120;

export interface InputBarProps {
  files: readonly ChatAttachment[];
  onClearFiles(): void;
  onRemoveFile(index: number): void;
  /** Picked or dropped files, handled by the view's attachment rules. */
  onAttachFiles(files: File[]): void;
  /** Contents already read (pasted paths). */
  onAttachContents(files: ChatAttachment[]): void;
}

const SAVE_TONES = { pending: 'text-orva-accent', ok: 'text-orva-success', err: 'text-orva-danger' } as const;

const hasFiles = (e: DragEvent): boolean => Array.from(e.dataTransfer?.types ?? []).includes('Files');

/** The keyboard focus is where the user put it on purpose: in a dialog, or in another text field. */
function focusHeldElsewhere(area: HTMLTextAreaElement | null): boolean {
  const el = document.activeElement;
  if (!(el instanceof HTMLElement) || el === document.body || el === area) return false;
  return el.closest('[role="dialog"]') !== null || el.matches('input, textarea, select, [contenteditable="true"]');
}

export function InputBar({ files, onClearFiles, onRemoveFile, onAttachFiles, onAttachContents }: InputBarProps) {
  const { t } = useTranslation();
  const isLoading = useChatStore((s) => s.isLoading);
  const conversationId = useChatStore((s) => s.activeConversationId);
  const seed = useChatStore((s) => s.pendingSeedPrompt);
  const buyCreditsOpen = useSettingsStore((s) => s.showBuyCreditsModal);
  const saveStatus = useSyncExternalStore(subscribeSaveStatus, getSaveStatus);
  const [text, setText] = useState('');
  const [readingPaste, setReadingPaste] = useState(false);
  const [autoSendText, setAutoSendText] = useState<string | null>(null);
  const [dragOver, setDragOver] = useState(false);
  const [sendsEnded, setSendsEnded] = useState(0);
  const area = useRef<HTMLTextAreaElement>(null);
  const picker = useRef<HTMLInputElement>(null);

  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${Math.min(el.scrollHeight, INPUT_MAX_HEIGHT_PX)}px`;
  }, [text]);

  const takeFocus = () => {
    if (!focusHeldElsewhere(area.current)) area.current?.focus();
  };
  // On mount too: the chat opened (after the welcome, or by Ctrl+N elsewhere).
  useEffect(takeFocus, [conversationId]);
  // A turn disables the text area, which drops the focus; Send leaves it on its button.
  useEffect(() => {
    if (sendsEnded > 0 && !isLoading) takeFocus();
  }, [sendsEnded, isLoading]);

  const send = (value: string = text) => {
    if (value.trim() === '' || isLoading || buyCreditsOpen) return;
    void sendChatTurn({
      text: value,
      files,
      onSent: () => {
        setText('');
        onClearFiles();
      },
    }).finally(() => setSendsEnded((n) => n + 1));
  };

  useEffect(() => {
    if (!seed) return;
    setText(seed.text);
    useChatStore.getState().setPendingSeedPrompt(null);
    if (seed.autoSend) setAutoSendText(seed.text);
  }, [seed]);

  useEffect(() => {
    if (autoSendText === null || text !== autoSendText) return;
    setAutoSendText(null);
    send(text);
    // `send` reads the current render's state; the effect runs once the text is in.
  }, [autoSendText, text]);

  const insertAtCaret = (insert: string) => {
    const el = area.current;
    const start = el?.selectionStart ?? text.length;
    const end = el?.selectionEnd ?? text.length;
    setText((current) => current.slice(0, start) + insert + current.slice(end));
  };

  const removeLabel = (name: string) => `${t('common.close')}: ${name}`;
  const canSend = text.trim() !== '' && !buyCreditsOpen;

  return (
    <div className="px-6 pb-2 pt-1">
      {files.length > 0 && (
        <ul className="mb-2 flex flex-wrap gap-1.5" aria-label={t('chat.attachFile')}>
          {files.map((f, i) => (
            <li
              key={`${f.name}-${i}`}
              data-testid="attachment-chip"
              className="flex items-center gap-1 rounded-full border border-orva-light-border bg-orva-light-surface py-0.5 pl-2.5 pr-1 text-xs dark:border-orva-dark-border dark:bg-orva-dark-surface"
            >
              <span className="max-w-48 truncate">{f.name}</span>
              <button
                type="button"
                aria-label={removeLabel(f.name)}
                onClick={() => onRemoveFile(i)}
                className="rounded-full p-0.5 hover:bg-black/10 dark:hover:bg-white/10"
              >
                <X size={12} aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      )}
      {saveStatus && (
        <div data-testid="save-status" className={`mb-1 flex items-center gap-2 text-xs ${SAVE_TONES[saveStatus.state]}`}>
          <span className="min-w-0 flex-1 truncate">{saveStatus.text}</span>
          <button type="button" aria-label={t('common.close')} onClick={dismissSaveStatus} className="p-0.5">
            <X size={12} aria-hidden />
          </button>
        </div>
      )}
      <div
        data-testid="input-row"
        onDragOver={(e) => {
          if (!hasFiles(e)) return;
          e.preventDefault();
          setDragOver(true);
        }}
        onDragLeave={() => setDragOver(false)}
        onDrop={(e) => {
          setDragOver(false);
          if (!hasFiles(e)) return;
          e.preventDefault();
          e.stopPropagation();
          onAttachFiles(Array.from(e.dataTransfer.files));
        }}
        className={`flex items-end gap-1.5 rounded-xl border bg-orva-light-bg px-2 py-1.5 dark:bg-orva-dark-surface ${
          dragOver ? 'border-orva-accent ring-2 ring-orva-accent/50' : 'border-orva-light-border dark:border-orva-dark-border'
        }`}
      >
        <QuickCommandMenu onSelect={(prefix) => setText((current) => prefix + current)} />
        <button
          type="button"
          title={t('chat.attachFile')}
          aria-label={t('chat.attachFile')}
          disabled={isLoading}
          onClick={() => picker.current?.click()}
          className="flex size-9 shrink-0 items-center justify-center rounded-md text-orva-light-muted hover:bg-black/5 hover:text-orva-accent disabled:opacity-40 dark:text-orva-dark-muted dark:hover:bg-white/5"
        >
          <Paperclip size={17} aria-hidden />
        </button>
        <input
          ref={picker}
          type="file"
          multiple
          hidden
          data-testid="file-picker"
          onChange={(e) => {
            const picked = Array.from(e.target.files ?? []);
            e.target.value = '';
            if (picked.length > 0) onAttachFiles(picked);
          }}
        />
        <textarea
          ref={area}
          rows={1}
          value={text}
          data-testid="chat-input"
          aria-label={t('chat.placeholder')}
          placeholder={readingPaste ? t('chat.pastePathReading') : t('chat.placeholder')}
          disabled={isLoading || readingPaste}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
              e.preventDefault();
              send();
            }
          }}
          onPaste={(e) => {
            void readPastedPaths({
              text: e.clipboardData.getData('text'),
              preventDefault: () => e.preventDefault(),
              setReading: setReadingPaste,
              insertText: insertAtCaret,
              attachFiles: onAttachContents,
            });
          }}
          className="max-h-[120px] min-h-9 flex-1 resize-none bg-transparent px-1 py-2 text-sm outline-none placeholder:text-orva-light-muted disabled:opacity-60 dark:placeholder:text-orva-dark-muted"
        />
        {isLoading ? (
          <button
            type="button"
            title={t('chat.stopGeneration')}
            data-testid="stop-button"
            onClick={() => void stopChatTurn()}
            className="flex h-9 shrink-0 items-center gap-1.5 rounded-lg bg-orva-danger px-3 text-sm font-medium text-white hover:opacity-90"
          >
            <Square size={13} aria-hidden fill="currentColor" />
            {t('chat.stopGeneration')}
          </button>
        ) : (
          <button
            type="button"
            title={t('chat.send')}
            aria-label={t('chat.send')}
            data-testid="send-button"
            disabled={!canSend}
            onClick={() => send()}
            className="flex size-9 shrink-0 items-center justify-center rounded-lg fill-accent-button disabled:cursor-not-allowed disabled:opacity-40"
          >
            <Send size={16} aria-hidden />
          </button>
        )}
      </div>
    </div>
  );
}
