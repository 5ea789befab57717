// One document of the knowledge list: its name (a web address opens in the
// browser, anything else in the preview), its size and date, and the
// preview, open-in-browser, pin and delete buttons. A pinned row is tinted
// with the accent colour.
import { Eye, ExternalLink, FileText, Globe, Pin, Trash2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { documentSize, isWebAddress, openInBrowser } from '../../lib/knowledge/documents';
import { useKnowledgeStore, type KnowledgeDocument } from '../../store/knowledgeStore';

const muted = 'text-orva-light-muted dark:text-orva-dark-muted';

/** The list changed already; a failed write is only logged (the next load shows what was stored). */
const logFailure = (what: string) => (e: unknown) => console.warn(what, e);

export function KnowledgeDocumentRow({ doc, onPreview }: { doc: KnowledgeDocument; onPreview: () => void }) {
  const { t } = useTranslation();
  const web = isWebAddress(doc.filename);
  const openName = () => (web ? void openInBrowser(doc.filename) : onPreview());
  const togglePin = () =>
    void useKnowledgeStore.getState().togglePinned(doc.id).catch(logFailure('Failed to pin knowledge doc:'));
  const remove = () =>
    void useKnowledgeStore.getState().removeDocument(doc.id).catch(logFailure('Failed to delete knowledge doc:'));
  const Icon = web ? Globe : FileText;
  const meta = `${documentSize(doc.content, t('knowledge.tokensSuffix'))} · ${new Date(doc.createdAt).toLocaleDateString()}`;

  return (
    <li
      data-testid="knowledge-row"
      data-pinned={doc.pinned}
      className={`flex items-center gap-3 rounded-lg border px-4 py-3 ${
        doc.pinned
          ? 'border-orva-accent/50 bg-orva-accent/10'
          : 'border-orva-light-border bg-orva-light-surface dark:border-orva-dark-border dark:bg-orva-dark-surface'
      }`}
    >
      <Icon size={18} aria-hidden className={doc.pinned ? 'shrink-0 text-orva-accent' : `shrink-0 ${muted}`} />
      <div className="flex min-w-0 flex-1 flex-col gap-0.5">
        <button
          type="button"
          data-testid="knowledge-row-name"
          title={doc.filename}
          onClick={openName}
          className="truncate text-left text-sm font-medium hover:text-orva-accent hover:underline focus-visible:outline-2 focus-visible:outline-orva-accent"
        >
          {doc.filename}
        </button>
        <span data-testid="knowledge-row-meta" className={`truncate text-xs ${muted}`}>
          {meta}
        </span>
      </div>
      <div className="flex shrink-0 items-center gap-1">
        <RowButton label={t('knowledge.previewContent')} onClick={onPreview}>
          <Eye size={16} aria-hidden />
        </RowButton>
        {web ? (
          <RowButton label={t('knowledge.openInBrowser')} onClick={() => void openInBrowser(doc.filename)}>
            <ExternalLink size={16} aria-hidden />
          </RowButton>
        ) : (
          // Keeps the pin and delete buttons of every row in one column.
          <span aria-hidden className="w-7" />
        )}
        <RowButton
          label={t(doc.pinned ? 'knowledge.unpin' : 'knowledge.pinTooltip')}
          pressed={doc.pinned}
          onClick={togglePin}
          className={doc.pinned ? 'text-orva-accent' : undefined}
        >
          {/* A toggle: the filled pin shows the pressed state. */}
          <Pin size={16} aria-hidden fill={doc.pinned ? 'currentColor' : 'none'} />
        </RowButton>
        <RowButton label={t('chat.delete')} onClick={remove} className="hover:text-orva-danger">
          <Trash2 size={16} aria-hidden />
        </RowButton>
      </div>
    </li>
  );
}

function RowButton({
  label,
  onClick,
  pressed,
  className,
  children,
}: {
  label: string;
  onClick: () => void;
  pressed?: boolean;
  className?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={pressed}
      onClick={onClick}
      className={`rounded-md p-1.5 hover:bg-black/5 focus-visible:outline-2 focus-visible:outline-orva-accent dark:hover:bg-white/10 ${className ?? muted}`}
    >
      {children}
    </button>
  );
}
