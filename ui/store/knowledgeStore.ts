// The knowledge base's documents of the signed-in user, newest first. Every
// action changes the list first and then writes through the repository; a
// failed write rejects the action's promise and leaves the list as changed,
// so the next `loadDocuments` shows what was stored.
import { create } from 'zustand';
import { buildPinnedContext } from '../lib/knowledge/pinnedContext';
import {
  deleteKnowledgeDoc,
  loadKnowledgeDocs,
  saveKnowledgeDoc,
  toggleKnowledgeDocPinned,
  type KnowledgeDocRow,
  type NewKnowledgeDoc,
} from '../lib/persistence';

/** A reference document: a file's text, a PDF's text or a fetched page's text. */
export type KnowledgeDocument = NewKnowledgeDoc;

export interface KnowledgeState {
  documents: KnowledgeDocument[];
  isLoading: boolean;
  /** Replaces the list with the stored one; a failure is logged and keeps the list. */
  loadDocuments(): Promise<void>;
  addDocument(doc: KnowledgeDocument): Promise<void>;
  removeDocument(id: string): Promise<void>;
  togglePinned(id: string): Promise<void>;
  /** The pinned context of the current list, read at every send. */
  getPinnedContent(): string;
  resetForLogout(): void;
}

const toDocument = (row: KnowledgeDocRow): KnowledgeDocument => ({
  id: row.id,
  filename: row.filename,
  content: row.content,
  pinned: row.pinned === 1,
  createdAt: row.created_at,
});

export const useKnowledgeStore = create<KnowledgeState>()((set, get) => {
  // Each load and each reset takes the next number; a load applies its rows
  // only while it is the latest, so a load that a logout overtook cannot bring
  // the previous user's documents back, nor an older load undo a newer one.
  let generation = 0;
  return {
    documents: [],
    isLoading: false,

    async loadDocuments() {
      const mine = ++generation;
      set({ isLoading: true });
      try {
        const rows = await loadKnowledgeDocs();
        if (mine === generation) set({ documents: rows.map(toDocument) });
      } catch (e) {
        console.warn('Failed to load knowledge docs:', e);
      } finally {
        if (mine === generation) set({ isLoading: false });
      }
    },

    async addDocument(doc) {
      set({ documents: [doc, ...get().documents] });
      await saveKnowledgeDoc(doc);
    },

    async removeDocument(id) {
      set({ documents: get().documents.filter((d) => d.id !== id) });
      await deleteKnowledgeDoc(id);
    },

    async togglePinned(id) {
      set({ documents: get().documents.map((d) => (d.id === id ? { ...d, pinned: !d.pinned } : d)) });
      await toggleKnowledgeDocPinned(id);
    },

    getPinnedContent() {
      return buildPinnedContext(get().documents);
    },

    resetForLogout() {
      generation++;
      set({ documents: [], isLoading: false });
    },
  };
});
