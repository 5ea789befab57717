// The chat of one window: the signed-in user's conversations, the open one
// and its messages, the model and budget of the next turn, the running total
// of tokens saved, the memory chart's points, the busy flag of the chat
// input and a prompt handed over by another page.
//
// Actions change the state at once and start their database write without
// waiting for it; a failed write is logged as a warning and the state stays
// as changed, so the chat goes on in memory. No action throws. The writes
// reach the database in the order the actions ran (each repository write is
// one statement after the shared handle), so a message never lands before
// its conversation nor a placeholder after the reply that replaces it.
import { create } from 'zustand';
import { bindChatPort, type TurnModel } from '../lib/chat/chatPort';
import { liveRepliesOf } from '../lib/chat/liveReplies';
import { stripTrelmTags } from '../lib/chat/text';
import type { Conversation, MemoryPoint, Message, SeedPrompt } from '../lib/chatTypes';
import {
  deleteConversation as deleteStoredConversation,
  loadConversations,
  loadMessages,
  loadTotalSavings,
  renameConversation as renameStoredConversation,
  saveConversation,
  saveMessage,
  setAutoTitle as setStoredAutoTitle,
} from '../lib/persistence';
import { useKnowledgeStore } from './knowledgeStore';

export type { ConversationExport, MemoryPoint, SeedPrompt } from '../lib/chatTypes';

/** The model of the next turn when a window starts; the choice is not kept between starts. */
export const DEFAULT_SELECTED_MODEL_ID = 'gpt-4o-mini';
/** The compression budget sent with every turn, 1 to 5. */
export const DEFAULT_BUDGET_LEVEL = 3;

export interface ChatData {
  /** Most recently updated first as loaded; new ones first. */
  conversations: Conversation[];
  activeConversationId: string | null;
  /** The open conversation's messages only, in order. */
  messages: Message[];
  selectedModelId: string;
  budgetLevel: number;
  /** Tokens saved over all of the user's conversations. */
  totalTokensSaved: number;
  /** Kept for the window's life, across conversations. */
  memoryPoints: MemoryPoint[];
  /** A turn is in progress. */
  isLoading: boolean;
  pendingSeedPrompt: SeedPrompt | null;
}

export interface SetActiveConversationOptions {
  /** Start with no messages instead of loading them (a conversation just created). */
  skipLoad?: boolean;
}

export interface ChatActions {
  /** The conversations and the saved total; a failure is logged and keeps the state. */
  loadFromDb(): Promise<void>;
  /**
   * The conversation's stored messages, replies without context tags; a
   * message of it written in the store after the load began is kept over
   * its row, and a reply still streaming shows as its turn holds it. A
   * failure is logged and keeps `messages`.
   */
  loadMessagesForConversation(id: string): Promise<void>;
  /** Settles once the latest load of messages has landed or failed; at once when none runs. */
  whenMessagesLoaded(): Promise<void>;
  setActiveConversation(id: string | null, options?: SetActiveConversationOptions): void;
  addConversation(conversation: Conversation): void;
  deleteConversation(id: string): void;
  /** A title the user chose: never replaced by a generated one. */
  renameConversation(id: string, title: string): void;
  /** A generated title. */
  setAutoTitle(id: string, title: string): void;
  setMessages(messages: Message[]): void;
  addMessage(message: Message): void;
  /** Appends to the message's content, in the store only. */
  updateMessageContent(id: string, text: string): void;
  /** Merges the patch into the message, in the store only. */
  updateMessage(id: string, patch: Partial<Message>): void;
  setSelectedModelId(id: string): void;
  setBudgetLevel(level: number): void;
  setLoading(loading: boolean): void;
  setPendingSeedPrompt(prompt: SeedPrompt | null): void;
  /** Adds max(0, count); a missing or non-finite count adds nothing. */
  addTokensSaved(count?: number): void;
  addMemoryPoint(point: MemoryPoint): void;
  /** Empties the user's data; the model, the budget and a seed prompt stay. */
  resetForLogout(): void;
}

export type ChatState = ChatData & ChatActions;

export function chatDefaults(): ChatData {
  return {
    conversations: [],
    activeConversationId: null,
    messages: [],
    selectedModelId: DEFAULT_SELECTED_MODEL_ID,
    budgetLevel: DEFAULT_BUDGET_LEVEL,
    totalTokensSaved: 0,
    memoryPoints: [],
    isLoading: false,
    pendingSeedPrompt: null,
  };
}

/** Starts a write and logs its failure; the caller does not wait. */
function inBackground(operation: string, write: () => Promise<unknown>): void {
  write().catch((e: unknown) => console.warn(`[chatStore] ${operation} failed:`, e));
}

const nowIso = (): string => new Date().toISOString();

const withReplyTextOnly = (m: Message): Message =>
  m.role === 'assistant' ? { ...m, content: stripTrelmTags(m.content) } : m;

/**
 * The loaded rows of a conversation with what they cannot know: a reply
 * still streaming as its turn holds it, and a message of the conversation
 * written in the store after the load began (`written`), each over its row
 * or, without one, after the rows.
 */
function withLaterWrites(convId: string, rows: Message[], current: readonly Message[], written: ReadonlySet<string>): Message[] {
  const newer = new Map<string, Message>();
  for (const m of current) if (m.convId === convId && written.has(m.id)) newer.set(m.id, m);
  for (const m of liveRepliesOf(convId)) newer.set(m.id, m);
  if (newer.size === 0) return rows;
  const merged = rows.map((r) => newer.get(r.id) ?? r);
  const loaded = new Set(rows.map((r) => r.id));
  for (const m of newer.values()) if (!loaded.has(m.id)) merged.push(m);
  return merged;
}

export const useChatStore = create<ChatState>()((set, get) => {
  // Loads apply their rows only while they are the latest of their kind and
  // no logout came after them: a slow load cannot bring back the previous
  // user's chat, nor an older conversation's messages replace a newer one's.
  let listGeneration = 0;
  let messagesGeneration = 0;
  let latestLoad: Promise<void> = Promise.resolve();
  // The ids of messages written in the store while the latest load runs.
  let writtenDuringLoad: Set<string> | null = null;
  const noteWrite = (id: string): void => void writtenDuringLoad?.add(id);

  const retitle = (id: string, title: string, autoTitled: boolean): void =>
    set({
      conversations: get().conversations.map((c) =>
        c.id === id ? { ...c, title, autoTitled, updatedAt: nowIso() } : c,
      ),
    });

  return {
    ...chatDefaults(),

    async loadFromDb() {
      const mine = ++listGeneration;
      try {
        const [conversations, totals] = await Promise.all([loadConversations(), loadTotalSavings()]);
        if (mine === listGeneration) set({ conversations, totalTokensSaved: totals.totalTokensSaved });
      } catch (e) {
        console.warn('Failed to load from DB, using in-memory:', e);
      }
    },

    loadMessagesForConversation(id) {
      const mine = ++messagesGeneration;
      const written = new Set<string>();
      writtenDuringLoad = written;
      const load = (async () => {
        try {
          const rows = (await loadMessages(id)).map(withReplyTextOnly);
          if (mine === messagesGeneration) set({ messages: withLaterWrites(id, rows, get().messages, written) });
        } catch (e) {
          console.warn('Failed to load messages:', e);
        } finally {
          if (writtenDuringLoad === written) writtenDuringLoad = null;
        }
      })();
      latestLoad = load;
      return load;
    },

    async whenMessagesLoaded() {
      for (let load = latestLoad; ; load = latestLoad) {
        await load;
        if (load === latestLoad) return;
      }
    },

    setActiveConversation(id, options = {}) {
      set({ activeConversationId: id });
      if (id === null || options.skipLoad) {
        messagesGeneration++;
        set({ messages: [] });
      } else {
        void get().loadMessagesForConversation(id);
      }
    },

    addConversation(conversation) {
      set({ conversations: [conversation, ...get().conversations] });
      inBackground('saveConversation', () => saveConversation(conversation));
    },

    deleteConversation(id) {
      const wasActive = get().activeConversationId === id;
      set({ conversations: get().conversations.filter((c) => c.id !== id) });
      if (wasActive) {
        messagesGeneration++;
        set({ activeConversationId: null, messages: [] });
      }
      const generation = listGeneration;
      inBackground('deleteConversation', async () => {
        await deleteStoredConversation(id);
        const totals = await loadTotalSavings();
        if (generation === listGeneration) set({ totalTokensSaved: totals.totalTokensSaved });
      });
    },

    renameConversation(id, title) {
      retitle(id, title, false);
      inBackground('renameConversation', () => renameStoredConversation(id, title));
    },

    setAutoTitle(id, title) {
      retitle(id, title, true);
      inBackground('setAutoTitle', () => setStoredAutoTitle(id, title));
    },

    setMessages(messages) {
      messagesGeneration++;
      set({ messages });
    },

    addMessage(message) {
      noteWrite(message.id);
      set({ messages: [...get().messages, message] });
      inBackground('saveMessage', () => saveMessage(message));
    },

    updateMessageContent(id, text) {
      noteWrite(id);
      set({ messages: get().messages.map((m) => (m.id === id ? { ...m, content: m.content + text } : m)) });
    },

    updateMessage(id, patch) {
      noteWrite(id);
      set({ messages: get().messages.map((m) => (m.id === id ? { ...m, ...patch } : m)) });
    },

    setSelectedModelId: (selectedModelId) => set({ selectedModelId }),
    setBudgetLevel: (budgetLevel) => set({ budgetLevel }),
    setLoading: (isLoading) => set({ isLoading }),
    setPendingSeedPrompt: (pendingSeedPrompt) => set({ pendingSeedPrompt }),

    addTokensSaved(count) {
      const add = typeof count === 'number' && Number.isFinite(count) ? Math.max(0, count) : 0;
      if (add > 0) set({ totalTokensSaved: get().totalTokensSaved + add });
    },

    addMemoryPoint(point) {
      set({ memoryPoints: [...get().memoryPoints, point] });
    },

    resetForLogout() {
      listGeneration++;
      messagesGeneration++;
      set({
        conversations: [],
        activeConversationId: null,
        messages: [],
        memoryPoints: [],
        totalTokensSaved: 0,
        isLoading: false,
      });
    },
  };
});

/**
 * Binds the chat services (ui/lib/chat) to this store, the knowledge
 * store's pinned context and the picker's model list; the page's start-up
 * calls it, after `connectSettingsServices`. `hasModels` tells whether any
 * model was loaded at all (by default: whether the list has one).
 */
export function connectChatServices(
  displayableModels: () => readonly TurnModel[],
  hasModels: () => boolean = () => displayableModels().length > 0,
): void {
  bindChatPort({
    chat: useChatStore,
    getPinnedContent: () => useKnowledgeStore.getState().getPinnedContent(),
    getDisplayableModels: displayableModels,
    hasModels,
  });
}
