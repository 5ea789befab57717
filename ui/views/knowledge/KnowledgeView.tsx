// The knowledge base (route /knowledge): upload files, add web pages by
// address or from the browsers' bookmarks, pin documents into every chat,
// preview and delete them. The list is loaded afresh each time the view
// opens; the view's own state (address, message, picker, preview) lives
// while it is shown.
import { BookOpen, Loader2, Upload } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { fillTotal, knowledgeTotals } from '../../lib/knowledge/documents';
import { noticeText, type KnowledgeNotice } from '../../lib/knowledge/notice';
import { uploadDocumentFiles } from '../../lib/knowledge/uploadFiles';
import { useKnowledgeStore, type KnowledgeDocument } from '../../store/knowledgeStore';
import { KnowledgeAddressRow } from './KnowledgeAddressRow';
import { KnowledgeDocumentRow } from './KnowledgeDocumentRow';
import { KnowledgePreviewModal } from './KnowledgePreviewModal';

const muted = 'text-orva-light-muted dark:text-orva-dark-muted';
/** Between the pinned and the overall totals; the same in every language. */
const MIDDLE_DOT = '·';

export function KnowledgeView() {
  const { t } = useTranslation();
  const documents = useKnowledgeStore((s) => s.documents);
  const isLoading = useKnowledgeStore((s) => s.isLoading);
  const [notice, setNotice] = useState<KnowledgeNotice | null>(null);
  const [uploading, setUploading] = useState(false);
  const [preview, setPreview] = useState<KnowledgeDocument | null>(null);

  useEffect(() => {
    void useKnowledgeStore.getState().loadDocuments();
  }, []);

  const upload = async () => {
    setUploading(true);
    try {
      const result = await uploadDocumentFiles(useKnowledgeStore.getState().addDocument);
      if (result.kind === 'cancelled') return;
      const { succeeded, failures } = result;
      setNotice(failures.length > 0 ? { kind: 'upload', succeeded, failures } : null);
    } finally {
      setUploading(false);
    }
  };

  const totals = knowledgeTotals(documents);
  return (
    <section data-testid="knowledge-view" className="custom-scroll h-full overflow-y-auto">
      <div className="mx-auto flex w-full max-w-4xl flex-col gap-4 p-8">
        <header className="flex flex-wrap items-center justify-between gap-3">
          <h1 className="text-xl font-semibold">{t('knowledge.title')}</h1>
          <div className="flex items-center gap-3">
            <span className={`text-xs ${muted}`}>{t('knowledge.supportedTypes')}</span>
            <button
              type="button"
              data-testid="knowledge-upload"
              disabled={uploading}
              onClick={() => void upload()}
              className="inline-flex items-center gap-2 rounded-md fill-accent-button px-3 py-2 text-sm font-medium focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent disabled:opacity-60"
            >
              {uploading ? <Loader2 size={16} aria-hidden className="animate-spin" /> : <Upload size={16} aria-hidden />}
              {t('knowledge.upload')}
            </button>
          </div>
        </header>
        <p className={`text-sm ${muted}`}>{t('knowledge.intro')}</p>

        {documents.length > 0 && (
          <p data-testid="knowledge-totals" className="text-sm">
            <span className="font-medium text-orva-accent">
              {fillTotal(t('knowledge.tokensPinnedTotal'), totals.pinnedTokens, totals.pinnedCount)}
            </span>
            <span aria-hidden className={`mx-2 ${muted}`}>
              {MIDDLE_DOT}
            </span>
            <span className={muted}>{fillTotal(t('knowledge.tokensAllTotal'), totals.allTokens, totals.allCount)}</span>
          </p>
        )}

        <div className="flex flex-col gap-1.5">
          <KnowledgeAddressRow onNotice={setNotice} />
          <p className={`text-xs ${muted}`}>{t('knowledge.urlHelp')}</p>
        </div>

        {notice && (
          <div
            role="alert"
            data-testid="knowledge-message"
            className="rounded-md border border-orva-danger/40 bg-orva-danger/10 px-3 py-2 text-sm whitespace-pre-line text-orva-danger"
          >
            {noticeText(notice, t)}
          </div>
        )}

        {isLoading && (
          <p data-testid="knowledge-loading" className={`text-sm ${muted}`}>
            {t('common.loading')}
          </p>
        )}

        {!isLoading && documents.length === 0 && (
          <div
            data-testid="knowledge-empty"
            className="flex flex-col items-center gap-2 rounded-lg border border-dashed border-orva-light-border px-6 py-12 text-center dark:border-orva-dark-border"
          >
            <BookOpen size={32} aria-hidden className={muted} />
            <p className="font-medium">{t('knowledge.empty')}</p>
            <p className={`max-w-sm text-sm ${muted}`}>{t('knowledge.emptyDesc')}</p>
          </div>
        )}

        {documents.length > 0 && (
          <ul data-testid="knowledge-list" className="flex flex-col gap-2">
            {documents.map((doc) => (
              <KnowledgeDocumentRow key={doc.id} doc={doc} onPreview={() => setPreview(doc)} />
            ))}
          </ul>
        )}
      </div>
      {preview && <KnowledgePreviewModal doc={preview} onClose={() => setPreview(null)} />}
    </section>
  );
}
