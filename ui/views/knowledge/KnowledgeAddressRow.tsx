// The address row of the knowledge view: the address input, the bookmarks
// button with its picker beneath, and the add button. Add (or Enter) fetches
// the trimmed address; while a fetch runs the input and both buttons are
// disabled. A failure leaves the input as it was, so it can be corrected.
import { Bookmark as BookmarkIcon, Link, Loader2, Plus } from 'lucide-react';
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { addPageFromAddress } from '../../lib/knowledge/addressFetch';
import { readBookmarks, type Bookmark } from '../../lib/knowledge/bookmarks';
import type { KnowledgeNotice } from '../../lib/knowledge/notice';
import { useKnowledgeStore } from '../../store/knowledgeStore';
import { BookmarkPicker, type BookmarkList } from './BookmarkPicker';

const control =
  'rounded-md border border-orva-light-border dark:border-orva-dark-border focus-visible:outline-2 focus-visible:outline-offset-1 focus-visible:outline-orva-accent disabled:opacity-60';

export function KnowledgeAddressRow({ onNotice }: { onNotice: (notice: KnowledgeNotice | null) => void }) {
  const { t } = useTranslation();
  const [address, setAddress] = useState('');
  const [busy, setBusy] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  // Read once for as long as the view is shown; a failed read leaves no
  // list, and the next opening of the picker tries again.
  const [bookmarks, setBookmarks] = useState<BookmarkList>({ state: 'unread' });
  const row = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!pickerOpen) return undefined;
    const onPress = (e: MouseEvent) => {
      if (!row.current?.contains(e.target as Node)) setPickerOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setPickerOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onPress);
      document.removeEventListener('keydown', onKey);
    };
  }, [pickerOpen]);

  const openPicker = () => {
    if (pickerOpen) {
      setPickerOpen(false);
      return;
    }
    setPickerOpen(true);
    if (bookmarks.state === 'loaded' || bookmarks.state === 'loading') return;
    setBookmarks({ state: 'loading' });
    readBookmarks().then(
      (list) => setBookmarks({ state: 'loaded', list }),
      (e: unknown) => setBookmarks({ state: 'failed', error: e instanceof Error ? e.message : String(e) }),
    );
  };

  const choose = (b: Bookmark) => {
    setAddress(b.url);
    setPickerOpen(false);
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (busy || address.trim() === '') return;
    setBusy(true);
    onNotice(null);
    try {
      const result = await addPageFromAddress(address, useKnowledgeStore.getState().addDocument);
      if (result.added) setAddress('');
      onNotice(result.notice);
    } finally {
      setBusy(false);
    }
  };

  return (
    <div ref={row} className="relative">
      <form onSubmit={(e) => void submit(e)} className="flex items-center gap-2">
        <div className="relative min-w-0 flex-1">
          <Link
            size={14}
            aria-hidden
            className="pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 text-orva-light-muted dark:text-orva-dark-muted"
          />
          <input
            type="url"
            data-testid="knowledge-url"
            aria-label={t('knowledge.urlPlaceholder')}
            placeholder={t('knowledge.urlPlaceholder')}
            value={address}
            disabled={busy}
            onChange={(e) => setAddress(e.target.value)}
            className={`${control} w-full bg-orva-light-bg py-2 pr-3 pl-8 text-sm dark:bg-orva-dark-surface`}
          />
        </div>
        <button
          type="button"
          data-testid="knowledge-bookmarks"
          title={t('knowledge.bookmarksTooltip')}
          aria-expanded={pickerOpen}
          aria-haspopup="dialog"
          disabled={busy}
          onClick={openPicker}
          className={`${control} inline-flex items-center gap-1.5 px-3 py-2 text-sm hover:bg-orva-light-surface dark:hover:bg-orva-dark-surface`}
        >
          <BookmarkIcon size={14} aria-hidden />
          {t('knowledge.fromBookmarks')}
        </button>
        <button
          type="submit"
          data-testid="knowledge-add-url"
          disabled={busy || address.trim() === ''}
          className="inline-flex min-w-28 items-center justify-center gap-1.5 rounded-md fill-accent-button px-3 py-2 text-sm font-medium focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent disabled:opacity-60"
        >
          {busy ? <Loader2 size={14} aria-hidden className="animate-spin" /> : <Plus size={14} aria-hidden />}
          {t(busy ? 'knowledge.fetching' : 'knowledge.addUrl')}
        </button>
      </form>
      {pickerOpen && <BookmarkPicker bookmarks={bookmarks} onChoose={choose} onClose={() => setPickerOpen(false)} />}
    </div>
  );
}
