// The bookmarks panel under the knowledge view's address row (480 px wide,
// at most 400 px high): a search over title, address and folder, and the
// matching bookmarks. Choosing one hands its address to the row; the query
// starts empty at each opening.
import { X } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { filterBookmarks, type Bookmark } from '../../lib/knowledge/bookmarks';

/** The bookmarks as far as the view has read them. */
export type BookmarkList =
  | { state: 'unread' }
  | { state: 'loading' }
  | { state: 'loaded'; list: readonly Bookmark[] }
  | { state: 'failed'; error: string };

const muted = 'text-orva-light-muted dark:text-orva-dark-muted';

/** Where a bookmark comes from: its browser, " · " and its folder path. */
const source = (b: Bookmark): string => `${b.browser} · ${b.folder}`;

export function BookmarkPicker({
  bookmarks,
  onChoose,
  onClose,
}: {
  bookmarks: BookmarkList;
  onChoose: (b: Bookmark) => void;
  onClose: () => void;
}) {
  const { t } = useTranslation();
  const [query, setQuery] = useState('');
  const shown = bookmarks.state === 'loaded' ? filterBookmarks(bookmarks.list, query) : [];

  let status: string | null = null;
  if (bookmarks.state === 'unread' || bookmarks.state === 'loading') status = t('common.loading');
  else if (bookmarks.state === 'failed') status = bookmarks.error;
  else if (bookmarks.list.length === 0) status = t('knowledge.bookmarksEmpty');
  else if (shown.length === 0) status = t('knowledge.bookmarksNoMatch');

  return (
    <div
      role="dialog"
      aria-label={t('knowledge.fromBookmarks')}
      data-testid="bookmark-picker"
      className="absolute top-full right-0 z-30 mt-2 flex max-h-[400px] w-[480px] max-w-full flex-col overflow-hidden rounded-lg border border-orva-light-border bg-orva-light-bg shadow-xl dark:border-orva-dark-border dark:bg-orva-dark-surface"
    >
      <div className="flex items-center gap-2 border-b border-orva-light-border p-2 dark:border-orva-dark-border">
        <input
          type="search"
          autoFocus
          data-testid="bookmark-search"
          aria-label={t('knowledge.bookmarksSearchPlaceholder')}
          placeholder={t('knowledge.bookmarksSearchPlaceholder')}
          value={query}
          onChange={(e) => setQuery(e.target.value)}
          className="min-w-0 flex-1 rounded-md border border-orva-light-border bg-orva-light-bg px-3 py-1.5 text-sm focus-visible:outline-2 focus-visible:outline-orva-accent dark:border-orva-dark-border dark:bg-orva-dark-bg"
        />
        <button
          type="button"
          aria-label={t('common.close')}
          title={t('common.close')}
          onClick={onClose}
          className={`rounded p-1 ${muted} hover:bg-black/5 dark:hover:bg-white/10`}
        >
          <X size={16} aria-hidden />
        </button>
      </div>
      {status !== null ? (
        <p data-testid="bookmark-status" className={`px-4 py-6 text-center text-sm ${muted}`}>
          {status}
        </p>
      ) : (
        <ul className="custom-scroll min-h-0 flex-1 overflow-y-auto py-1">
          {shown.map((b) => (
            <li key={`${b.browser} ${b.url}`}>
              <button
                type="button"
                data-testid="bookmark-entry"
                onClick={() => onChoose(b)}
                className="flex w-full flex-col gap-0.5 px-4 py-2 text-left hover:bg-orva-accent/10 focus-visible:bg-orva-accent/10 focus-visible:outline-none"
              >
                <span className="truncate text-sm font-medium">{b.title}</span>
                <span className="truncate text-xs text-orva-accent">{b.url}</span>
                <span className={`truncate text-xs ${muted}`}>{source(b)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
