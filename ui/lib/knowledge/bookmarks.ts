// The browsers' bookmarks as the knowledge view's picker offers them.
import { invoke, type Bookmark } from '../host/commands';

export type { Bookmark } from '../host/commands';

/** Every web bookmark of Chrome and Edge; rejects with the host's text. */
export function readBookmarks(): Promise<Bookmark[]> {
  return invoke('read_browser_bookmarks');
}

/** The bookmarks whose title, address or folder contains the query, ignoring case; all for a blank query. */
export function filterBookmarks(bookmarks: readonly Bookmark[], query: string): readonly Bookmark[] {
  if (query.trim() === '') return bookmarks;
  const q = query.toLowerCase();
  return bookmarks.filter((b) => [b.title, b.url, b.folder].some((field) => field.toLowerCase().includes(q)));
}
