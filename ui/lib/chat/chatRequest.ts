// The pure half of a chat turn's request: the user message with its files,
// the message list, the request's own headers, and the streamed request as
// the host's `stream_chat_request` takes it.
import { TRANSLATIONS } from '../../i18n/translations';
import type { CustomerType, Message } from '../chatTypes';
import type { ApiRequest } from '../host/commands';
import { firstCharacters } from './text';

/** One entry of a request's message list. */
export interface ChatMessage {
  role: 'system' | 'user' | 'assistant';
  content: string;
}

/** A file attached to a prompt: its name and its text. */
export interface ChatAttachment {
  name: string;
  content: string;
}

export const CHAT_COMPLETIONS_PATH = '/v1/chat/completions';

/** Heads the pinned-knowledge system message, followed by two LF and the documents. */
export const PINNED_CONTEXT_INTRO = 'Use the following reference documents as context:';

const SHORT_TITLE_LENGTH = 40;

/** A new conversation's title: the prompt's first 40 characters, and "..." when it is longer. */
export function shortConversationTitle(text: string): string {
  const head = firstCharacters(text, SHORT_TITLE_LENGTH);
  return head.length < text.length ? head + '...' : head;
}

/** The sidebar's placeholder title in either language; such a conversation takes its first prompt's title. */
export function isPlaceholderConversationTitle(title: string): boolean {
  return title === TRANSLATIONS.en.sidebar.newChat || title === TRANSLATIONS.nb.sidebar.newChat;
}

/**
 * The stored content of a user message: each file as a fenced block named
 * "file:" + its name (backticks and line feeds in the name made "_", so the
 * fence cannot be broken from the name), all in front of the prompt.
 */
export function composeUserContent(text: string, files: readonly ChatAttachment[]): string {
  let blocks = '';
  for (const file of files) {
    blocks += '\n\n```file:' + file.name.replace(/[`\n]/g, '_') + '\n' + file.content + '\n```\n\n';
  }
  return blocks + text;
}

export interface ChatMessagesInput {
  /** `buildOvdSystemPrompt` of the interface language. */
  systemPrompt: string;
  /** The knowledge store's pinned content; "" when nothing is pinned. */
  pinnedContent: string;
  /** The conversation as the store held it when Send was pressed, notices included. */
  history: readonly Pick<Message, 'role' | 'content'>[];
  /** The new user message's content. */
  userContent: string;
}

/**
 * The system prompt, the pinned documents when any, the whole history
 * (uncapped), then the new message.
 */
export function buildChatMessages(input: ChatMessagesInput): ChatMessage[] {
  const messages: ChatMessage[] = [{ role: 'system', content: input.systemPrompt }];
  if (input.pinnedContent !== '') {
    messages.push({ role: 'system', content: PINNED_CONTEXT_INTRO + '\n\n' + input.pinnedContent });
  }
  for (const m of input.history) messages.push({ role: m.role, content: m.content });
  messages.push({ role: 'user', content: input.userContent });
  return messages;
}

/** The chat request's own headers; the non-streamed fallback sends them too. */
export interface ChatRequestHeaders {
  /** The budget level, "1" to "5". */
  'X-Orva-Budget': string;
  /** A new random UUID per turn. */
  'X-Client-Request-Id': string;
  'X-Orva-Conversation-Id': string;
  /** Only when the pinned-knowledge message was added. */
  'X-Orva-Preserve-System'?: '1';
  /** Only when the billing settings report the customer type "api". */
  'X-Payment-Method'?: 'own-key';
}

export interface ChatRequestHeadersInput {
  budgetLevel: number;
  requestId: string;
  conversationId: string;
  pinnedContextAdded: boolean;
  /** From the billing settings; null when they could not be read (no payment header then). */
  customerType: CustomerType | null;
}

export function buildChatRequestHeaders(input: ChatRequestHeadersInput): ChatRequestHeaders {
  const headers: ChatRequestHeaders = {
    'X-Orva-Budget': String(input.budgetLevel),
    'X-Client-Request-Id': input.requestId,
    'X-Orva-Conversation-Id': input.conversationId,
  };
  if (input.pinnedContextAdded) headers['X-Orva-Preserve-System'] = '1';
  if (input.customerType === 'api') headers['X-Payment-Method'] = 'own-key';
  return headers;
}

/** Sets a header, first removing one of the same name in another letter case. */
export function setHeader(headers: Record<string, string>, name: string, value: string): void {
  const lower = name.toLowerCase();
  for (const existing of Object.keys(headers)) {
    if (existing !== name && existing.toLowerCase() === lower) delete headers[existing];
  }
  headers[name] = value;
}

export interface StreamRequestInput {
  /** The proxy's or the provider's address, without the path. */
  endpoint: string;
  /** The authentication headers of the chosen credential. */
  auth: Readonly<Record<string, string>>;
  own: ChatRequestHeaders;
  model: string;
  messages: readonly ChatMessage[];
}

/**
 * The streamed request: POST to the endpoint + "/v1/chat/completions" with
 * "Content-Type", then the authentication headers, then the request's own
 * headers (a later header replaces an earlier one of the same name), and the
 * body {model, messages, stream: true} as JSON text.
 */
export function buildStreamRequest(input: StreamRequestInput): ApiRequest {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  for (const [name, value] of Object.entries(input.auth)) setHeader(headers, name, value);
  for (const [name, value] of Object.entries(input.own)) {
    if (value !== undefined) setHeader(headers, name, value);
  }
  return {
    url: input.endpoint + CHAT_COMPLETIONS_PATH,
    method: 'POST',
    headers,
    body: JSON.stringify({ model: input.model, messages: input.messages, stream: true }),
  };
}
