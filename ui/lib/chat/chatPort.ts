// The narrow view of the page's stores that the chat services use. Services
// never import stores: `connectChatServices` (ui/store/chatStore.ts, called
// by the page's start-up) binds the chat store, the knowledge store's pinned
// context and the model store's list here, and the services reach them
// through `chatPort()`. The settings come through `settingsPort()`.
import type { Conversation, MemoryPoint, Message } from '../chatTypes';

/** What the send pipeline and the titles read and do in the chat store. */
export interface ChatPortState {
  readonly conversations: readonly Conversation[];
  readonly activeConversationId: string | null;
  readonly messages: readonly Message[];
  readonly selectedModelId: string;
  readonly budgetLevel: number;
  readonly isLoading: boolean;
  setActiveConversation(id: string | null, options?: { skipLoad?: boolean }): void;
  /** Settles once the latest load of messages has landed or failed. */
  whenMessagesLoaded(): Promise<void>;
  addConversation(conversation: Conversation): void;
  renameConversation(id: string, title: string): void;
  setAutoTitle(id: string, title: string): void;
  addMessage(message: Message): void;
  updateMessageContent(id: string, text: string): void;
  updateMessage(id: string, patch: Partial<Message>): void;
  setLoading(loading: boolean): void;
  addTokensSaved(count?: number): void;
  addMemoryPoint(point: MemoryPoint): void;
}

/** A model of the picker as a turn sees it: usable when it has no `disabledReason`. */
export interface TurnModel {
  id: string;
  /** The provider id. */
  providerKey: string;
  disabledReason?: string;
}

export interface ChatPort {
  chat: { getState(): ChatPortState };
  /** The knowledge store's pinned documents as one text; "" when none is pinned. */
  getPinnedContent(): string;
  /** The model store's displayable models. */
  getDisplayableModels(): readonly TurnModel[];
  /** The model store holds any model at all: false when neither the catalogue nor its local cache gave one. */
  hasModels(): boolean;
}

let bound: ChatPort | null = null;

/** Binds the stores (or, in a test, anything of their shape); null unbinds. */
export function bindChatPort(port: ChatPort | null): void {
  bound = port;
}

/** The bound stores; throws when the page's start-up has not bound them. */
export function chatPort(): ChatPort {
  if (!bound) throw new Error('[chat] the chat store is not bound to its services');
  return bound;
}
