// The account and catalogue services a chat turn calls: the proxy's
// authentication headers, the provider of a key and its address, the
// billing settings and the non-streamed chat client. Bound once by the page
// (`bindChatTurnServices`).
import type { CustomerType } from '../chatTypes';
import type { ChatMessage } from './chatRequest';

/** The answer of a non-streamed chat request; an HTTP status never throws. */
export interface ChatCompletionResult {
  /** The reply object in the OpenAI chat-completion shape, or {error: {message}}. */
  data: unknown;
  headers: Record<string, string>;
  status: number;
}

export interface ChatTurnServices {
  /** "X-Orva-Key", a bearer access token and "X-Client-Id"; a bearer proxy key alone when signed out. */
  buildOrvaProxyHeaders(proxyKey: string): Promise<Record<string, string>>;
  /** The provider id of an API key, or null. */
  detectProvider(apiKey: string): string | null | Promise<string | null>;
  /** The catalogue's API address of a provider, or null. */
  getProviderBaseURL(provider: string): string | null | Promise<string | null>;
  /** The account's billing settings; never fails (built-in defaults). */
  getBillingSettings(): Promise<{ customerType: CustomerType }>;
  chatCompletion(
    baseUrl: string,
    apiKey: string,
    messages: ChatMessage[],
    model: string,
    extraHeaders?: Record<string, string>,
  ): Promise<ChatCompletionResult>;
}

let bound: ChatTurnServices | null = null;

export function bindChatTurnServices(services: ChatTurnServices | null): void {
  bound = services;
}

export function chatTurnServices(): ChatTurnServices {
  if (!bound) throw new Error('[chat] the account services are not bound to the chat');
  return bound;
}
