// The stored text of one knowledge document over the page: its name, its
// size with the note that this is the text the AI sees, and the whole
// content as plain text. A click outside, Escape or the close button closes it.
import { ExternalLink, X } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { documentSize, isWebAddress, openInBrowser } from '../../lib/knowledge/documents';
import type { KnowledgeDocument } from '../../store/knowledgeStore';

const muted = 'text-orva-light-muted dark:text-orva-dark-muted';

export function KnowledgePreviewModal({ doc, onClose }: { doc: KnowledgeDocument; onClose: () => void }) {
  const { t } = useTranslation();
  const closeButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    closeButton.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  const subtitle = `${documentSize(doc.content, t('knowledge.tokensSuffix'))} · ${t('knowledge.previewSubtitle')}`;
  return (
    <div
      data-testid="knowledge-preview"
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-6 backdrop-blur-sm"
      onClick={onClose}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="knowledge-preview-title"
        onClick={(e) => e.stopPropagation()}
        className="flex max-h-full w-full max-w-3xl flex-col overflow-hidden rounded-xl border border-orva-light-border bg-orva-light-bg shadow-2xl dark:border-orva-dark-border dark:bg-orva-dark-surface"
      >
        <div className="flex items-start gap-3 border-b border-orva-light-border px-5 py-4 dark:border-orva-dark-border">
          <div className="flex min-w-0 flex-1 flex-col gap-0.5">
            <h2 id="knowledge-preview-title" className="truncate font-semibold" title={doc.filename}>
              {doc.filename}
            </h2>
            <p className={`text-xs ${muted}`}>{subtitle}</p>
          </div>
          {isWebAddress(doc.filename) && (
            <button
              type="button"
              onClick={() => void openInBrowser(doc.filename)}
              className="inline-flex shrink-0 items-center gap-1.5 rounded-md border border-orva-light-border px-2.5 py-1.5 text-xs hover:bg-orva-light-surface focus-visible:outline-2 focus-visible:outline-orva-accent dark:border-orva-dark-border dark:hover:bg-orva-dark-bg"
            >
              <ExternalLink size={14} aria-hidden />
              {t('knowledge.openInBrowser')}
            </button>
          )}
          <button
            ref={closeButton}
            type="button"
            aria-label={t('common.close')}
            title={t('common.close')}
            onClick={onClose}
            className={`shrink-0 rounded p-1 ${muted} hover:bg-black/5 focus-visible:outline-2 focus-visible:outline-orva-accent dark:hover:bg-white/10`}
          >
            <X size={18} aria-hidden />
          </button>
        </div>
        <pre
          data-testid="knowledge-preview-content"
          className="custom-scroll min-h-0 flex-1 overflow-auto bg-orva-light-surface px-5 py-4 font-mono text-xs leading-relaxed whitespace-pre-wrap break-words dark:bg-orva-dark-bg"
        >
          {doc.content}
        </pre>
      </div>
    </div>
  );
}
