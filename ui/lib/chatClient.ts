// The client for one chat request answered in one piece (not streamed):
// OrvaCo's compression proxy, an OpenAI-compatible provider or Anthropic,
// always answered in the OpenAI chat-completion shape; the provider of a
// key (with a small cache); and the proxy's authentication headers, which
// the streamed send uses too. Logs with the tag "[api]".
import { buildConfig } from '../buildConfig';
import { httpRequest, parseJsonOrError } from './api';
import { getAccessToken } from './authService';
import { CHAT_COMPLETIONS_PATH, setHeader, type ChatMessage } from './chat/chatRequest';
import { isJsonObject } from './json';
import { settingsPort } from './settingsPort';

/**
 * The catalogue lookups this client asks. The catalogue client's module
 * satisfies this interface as it is (functions of these names), and the
 * page's start-up binds it once with `bindProviderCatalog(catalogClient)`;
 * this module never imports the catalogue, which itself fetches through
 * ./api. Contract: each lookup answers the last good catalogue document's
 * value, or null when there is none, and never rejects (a rejection from
 * `getModel` is still taken as "no limit"). Unbound, every lookup finds
 * nothing, as when there is no catalogue document: `detectProvider` answers
 * null and `chatCompletion` throws its configuration errors.
 */
export interface ProviderCatalog {
  /** The first provider whose key pattern, then key prefix, fits the key; or null. */
  detectProviderFromKey(apiKey: string): Promise<string | null>;
  /** The provider's default model id, or null. */
  getDefaultModelForProvider(providerId: string): Promise<string | null>;
  /** The provider's API base address (no trailing path), or null. */
  getProviderApiBaseUrl(providerId: string): Promise<string | null>;
  /** The model's record; only `max_output_tokens` is read. */
  getModel(modelId: string): Promise<{ max_output_tokens?: number } | null>;
}

const NO_CATALOG: ProviderCatalog = {
  detectProviderFromKey: async () => null,
  getDefaultModelForProvider: async () => null,
  getProviderApiBaseUrl: async () => null,
  getModel: async () => null,
};

let catalog: ProviderCatalog = NO_CATALOG;

/**
 * Binds the catalogue lookups; null unbinds (back to finding nothing). The
 * one setter: a later binding replaces the earlier. Keys already cached by
 * `detectProvider` keep their answer until evicted.
 */
export function bindProviderCatalog(lookups: ProviderCatalog | null): void {
  catalog = lookups ?? NO_CATALOG;
}

/** Keys looked up at most; the least recently used goes first. */
export const PROVIDER_CACHE_LIMIT = 50;

/**
 * API key -> provider id or null, least recently used first; in memory only,
 * never written anywhere. A key that matched nothing stays null, even after
 * the catalogue changes, until it is evicted.
 */
const providerDetectionCache = new Map<string, string | null>();

/** The provider of an API key by the catalogue's key patterns, then prefixes; null when none matches. */
export async function detectProvider(apiKey: string): Promise<string | null> {
  if (!apiKey) return null;
  if (providerDetectionCache.has(apiKey)) {
    const cached = providerDetectionCache.get(apiKey) ?? null;
    providerDetectionCache.delete(apiKey);
    providerDetectionCache.set(apiKey, cached);
    return cached;
  }
  const found = await catalog.detectProviderFromKey(apiKey);
  if (found === null) {
    console.warn('[api] detectProvider: unknown key prefix, no match in catalog. Set provider manually in Settings → Providers.');
  }
  // Two lookups of one new key at once: the later store wins, both answer the same.
  providerDetectionCache.delete(apiKey);
  if (providerDetectionCache.size >= PROVIDER_CACHE_LIMIT) {
    const oldest = providerDetectionCache.keys().next();
    if (!oldest.done) providerDetectionCache.delete(oldest.value);
  }
  providerDetectionCache.set(apiKey, found);
  return found;
}

/** The catalogue's API base address of a provider, or null. */
export function getProviderBaseURL(providerId: string): Promise<string | null> {
  return catalog.getProviderApiBaseUrl(providerId);
}

/**
 * The proxy's domain: the registrable domain of OrvaCo's proxy host, which is
 * the maker's domain of the build configuration.
 */
const PROXY_DOMAIN = buildConfig.OVD_MAKER_DOMAIN.toLowerCase();

/**
 * Whether an address is on the proxy's domain: its parsed host is the domain
 * or ends in "." and the domain. Only such an address gets the proxy key and
 * the sign-in token; a provider address that merely quotes the domain (in
 * its path, query or a longer host name) does not.
 */
export function isProxyAddress(address: string): boolean {
  let host: string;
  try {
    host = new URL(address).hostname.toLowerCase();
  } catch {
    return false;
  }
  return host === PROXY_DOMAIN || host.endsWith(`.${PROXY_DOMAIN}`);
}

/** Exactly OpenAI's API origin: https, the OpenAI API host, no path. */
function isOpenAiOrigin(address: string): boolean {
  return address === `https://${buildConfig.OVD_OPENAI_HOST}` || address === `https://${buildConfig.OVD_OPENAI_HOST}/`;
}

/** The proxy's chat address: the settings store's proxy address and "/v1/chat/completions". */
export function proxyChatCompletionsAddress(): string {
  return settingsPort().getState().orvaEndpoint + CHAT_COMPLETIONS_PATH;
}

/**
 * The proxy's authentication: with a sign-in token "X-Orva-Key", the bearer
 * token and "X-Client-Id" "ovd"; without one, the proxy key alone as the
 * bearer (the older single-key scheme), with a warning.
 */
export async function buildOrvaProxyHeaders(proxyKey: string): Promise<Record<string, string>> {
  const token = await getAccessToken();
  if (token) return { 'X-Orva-Key': proxyKey, Authorization: `Bearer ${token}`, 'X-Client-Id': 'ovd' };
  console.warn('[api] buildOrvaProxyHeaders: no OIDC token, falling back to legacy single-key auth');
  return { Authorization: `Bearer ${proxyKey}` };
}

/** The answer of `chatCompletion`; an HTTP status never throws. */
export interface ChatCompletionResult {
  /** The reply in the OpenAI chat-completion shape; on failure with `error` ({message} at least). */
  data: unknown;
  headers: Record<string, string>;
  status: number;
}

/** A tool definition in the OpenAI form. */
export type ChatTool = Record<string, unknown>;

/** Headers in order, a later name replacing an earlier one in any letter case. */
function headersInOrder(...groups: Record<string, string>[]): Record<string, string> {
  const out: Record<string, string> = {};
  for (const group of groups) for (const [name, value] of Object.entries(group)) setHeader(out, name, value);
  return out;
}

async function openAiCompatibleRequest(
  base: string,
  apiKey: string,
  model: string,
  messages: readonly ChatMessage[],
  extraHeaders: Record<string, string>,
  tools: readonly ChatTool[] | undefined,
): Promise<ChatCompletionResult> {
  const auth = isProxyAddress(base) ? await buildOrvaProxyHeaders(apiKey) : { Authorization: `Bearer ${apiKey}` };
  const body: Record<string, unknown> = { model, messages };
  if (tools && tools.length > 0) {
    body.tools = tools;
    body.tool_choice = 'auto';
  }
  const reply = await httpRequest(base + CHAT_COMPLETIONS_PATH, {
    method: 'POST',
    headers: headersInOrder({ 'Content-Type': 'application/json' }, auth, extraHeaders),
    body: JSON.stringify(body),
  });
  return { data: parseJsonOrError(reply.body, reply.status), headers: reply.headers, status: reply.status };
}

const ANTHROPIC_VERSION = '2023-06-01';
const ANTHROPIC_DEFAULT_MAX_TOKENS = 4096;

/** The catalogue's output limit of the model when above 0 (a failed lookup counts as none), else 4096. */
async function anthropicMaxTokens(model: string): Promise<number> {
  try {
    const limit = (await catalog.getModel(model))?.max_output_tokens;
    return typeof limit === 'number' && limit > 0 ? limit : ANTHROPIC_DEFAULT_MAX_TOKENS;
  } catch {
    return ANTHROPIC_DEFAULT_MAX_TOKENS;
  }
}

/** Anthropic's reply in the OpenAI shape: the first content block's text as the one choice. */
function fromAnthropicReply(parsed: unknown): Record<string, unknown> {
  const reply = isJsonObject(parsed) ? parsed : {};
  const blocks = Array.isArray(reply.content) ? reply.content : [];
  const first: unknown = blocks[0];
  const text = isJsonObject(first) && typeof first.text === 'string' ? first.text : '';
  const usage = isJsonObject(reply.usage) ? reply.usage : {};
  const prompt = typeof usage.input_tokens === 'number' ? usage.input_tokens : 0;
  const completion = typeof usage.output_tokens === 'number' ? usage.output_tokens : 0;
  const data: Record<string, unknown> = {
    id: typeof reply.id === 'string' ? reply.id : '',
    choices: [
      {
        message: { role: 'assistant', content: text },
        finish_reason: typeof reply.stop_reason === 'string' && reply.stop_reason ? reply.stop_reason : 'stop',
      },
    ],
    usage: { prompt_tokens: prompt, completion_tokens: completion, total_tokens: prompt + completion },
  };
  if (reply.error !== undefined && reply.error !== null) {
    data.error = reply.error;
    data.choices = [];
  }
  return data;
}

async function anthropicRequest(
  base: string,
  apiKey: string,
  model: string,
  messages: readonly ChatMessage[],
  extraHeaders: Record<string, string>,
): Promise<ChatCompletionResult> {
  // The first system message is the system text; later ones are dropped.
  const system = messages.find((m) => m.role === 'system')?.content;
  const body: Record<string, unknown> = {
    model,
    max_tokens: await anthropicMaxTokens(model),
    messages: messages.filter((m) => m.role !== 'system'),
  };
  if (system !== undefined && system !== '') body.system = system;
  const reply = await httpRequest(`${base}/v1/messages`, {
    method: 'POST',
    headers: headersInOrder(
      { 'Content-Type': 'application/json', 'x-api-key': apiKey, 'anthropic-version': ANTHROPIC_VERSION },
      extraHeaders,
    ),
    body: JSON.stringify(body),
  });
  return { data: fromAnthropicReply(parseJsonOrError(reply.body, reply.status)), headers: reply.headers, status: reply.status };
}

/**
 * One chat request answered in one piece. The provider is OrvaCo's proxy
 * when `baseUrl` is on the proxy's domain, else the catalogue's for the
 * key; `model` may be empty (the provider's default), `extraHeaders` go last
 * and so override the module's own. Every HTTP status resolves; the four
 * configuration errors throw before anything is sent, and a transport
 * failure only when the fetch fallback fails too.
 */
export async function chatCompletion(
  baseUrl: string,
  apiKey: string,
  messages: readonly ChatMessage[],
  model: string,
  extraHeaders: Record<string, string> = {},
  tools?: readonly ChatTool[],
): Promise<ChatCompletionResult> {
  const isProxy = isProxyAddress(baseUrl);
  const provider = isProxy ? 'orva' : await detectProvider(apiKey);
  if (!provider) throw new Error('Unable to detect provider from API key — set provider manually in Settings → Providers.');
  const modelId = model || (await catalog.getDefaultModelForProvider(provider));
  if (!modelId) throw new Error(`No default model in catalog for provider "${provider}" — pick a model manually.`);
  if (provider === 'orva' || isProxy) {
    const base = baseUrl || (await catalog.getProviderApiBaseUrl('orva'));
    if (!base) throw new Error('Orva proxy URL not in catalog and no baseURL provided.');
    return openAiCompatibleRequest(base, apiKey, modelId, messages, extraHeaders, tools);
  }
  const base = !baseUrl || isOpenAiOrigin(baseUrl) ? ((await catalog.getProviderApiBaseUrl(provider)) ?? baseUrl) : baseUrl;
  if (!base) throw new Error(`No base URL in catalog for provider "${provider}".`);
  if (provider === 'anthropic') return anthropicRequest(base, apiKey, modelId, messages, extraHeaders);
  return openAiCompatibleRequest(base, apiKey, modelId, messages, extraHeaders, tools);
}
