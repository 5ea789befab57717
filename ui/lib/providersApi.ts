// The entitlement list as rich model records, for the providers pages:
// cached for 30 seconds, grouped by provider. Null for every failure.
import { accountRequest, pickBool, pickNonEmptyText, pickNumber, pickText } from './accountServer';
import { getAccessToken } from './authService';
import { isJsonObject } from './json';

export type ProviderType = 'llm' | 'proxy' | 'aggregator';

export interface RichModel {
  id: string;
  provider_id: string;
  provider_name: string;
  provider_type?: ProviderType;
  display_name: string;
  description: string;
  input_price_per_1k_usd: number;
  output_price_per_1k_usd: number;
  max_context_tokens: number;
  max_output_tokens: number;
  tier: string;
  supports_streaming: boolean;
  supports_vision: boolean;
  supports_tool_use: boolean;
  sort_order: number;
}

export interface RichAllowedModels {
  models: RichModel[];
  filtered_by: string;
  customer_type: 'api' | 'credit';
  use_proxy: boolean;
  app: string;
  /** The number of models taken. */
  count: number;
  /** ISO time. */
  fetched_at: string;
}

export interface ProviderGroup {
  provider_id: string;
  provider_name: string;
  type?: ProviderType;
  models: RichModel[];
}

export const ALLOWED_MODELS_RICH_TTL_MS = 30_000;

/** Names of providers for when the entitlement list names none. */
export const PROVIDER_DISPLAY_NAMES: Readonly<Record<string, string>> = {
  openai: 'OpenAI',
  anthropic: 'Anthropic',
  google: 'Google',
  xai: 'xAI',
  groq: 'Groq',
  cohere: 'Cohere',
};

/** The provider's display name from the table, else its id. */
export function providerDisplayName(providerId: string): string {
  return Object.hasOwn(PROVIDER_DISPLAY_NAMES, providerId) ? (PROVIDER_DISPLAY_NAMES[providerId] as string) : providerId;
}

type Body = Record<string, unknown>;

// Each member in any of its spellings; a missing one reads as the empty
// text, 0 or false.
const text = (o: Body, name: string): string => pickText(o, name) ?? '';
const num = (o: Body, name: string): number => pickNumber(o, name) ?? 0;
const bool = (o: Body, name: string): boolean => pickBool(o, name) ?? false;
// "per_1k" has no camelCase form the spellings rule derives it from: both are named.
const price = (o: Body, snake: string, camel: string): number => pickNumber(o, snake) ?? pickNumber(o, camel) ?? 0;

const PROVIDER_TYPES: readonly string[] = ['llm', 'proxy', 'aggregator'];

function richModel(o: Body): RichModel | null {
  const id = pickNonEmptyText(o, 'id');
  const providerId = pickNonEmptyText(o, 'providerId');
  if (!id || !providerId) return null;
  const type = text(o, 'providerType');
  const model: RichModel = {
    id,
    provider_id: providerId,
    provider_name: text(o, 'providerName'),
    display_name: text(o, 'displayName') || id,
    description: text(o, 'description'),
    input_price_per_1k_usd: price(o, 'input_price_per_1k_usd', 'inputPricePer1kUsd'),
    output_price_per_1k_usd: price(o, 'output_price_per_1k_usd', 'outputPricePer1kUsd'),
    max_context_tokens: num(o, 'maxContextTokens'),
    max_output_tokens: num(o, 'maxOutputTokens'),
    tier: text(o, 'tier'),
    supports_streaming: bool(o, 'supportsStreaming'),
    supports_vision: bool(o, 'supportsVision'),
    supports_tool_use: bool(o, 'supportsToolUse'),
    sort_order: num(o, 'sortOrder'),
  };
  if (PROVIDER_TYPES.includes(type)) model.provider_type = type as ProviderType;
  return model;
}

/** Reads a rich entitlement body: model objects with `id` and `provider_id` (others dropped) and the list's facts. */
export function readRichAllowedModels(body: unknown, nowIso: string): RichAllowedModels {
  const o: Body = isJsonObject(body) ? body : {};
  const list = Array.isArray(o.models) ? o.models : [];
  const models = list.flatMap((e) => (isJsonObject(e) ? (richModel(e) ?? []) : []));
  return {
    models,
    filtered_by: text(o, 'filteredBy'),
    customer_type: text(o, 'customerType') === 'api' ? 'api' : 'credit',
    use_proxy: pickBool(o, 'useProxy') ?? true,
    app: text(o, 'app') || 'ovd',
    count: models.length,
    fetched_at: text(o, 'fetchedAt') || nowIso,
  };
}

let cache: { result: RichAllowedModels; atMs: number } | null = null;
// Only the newest fetch writes the cache; a drop counts as newer than every fetch before it.
let newestFetch = 0;

/** The rich list: unless forced, the cached one while younger than 30 seconds. Null for every failure. */
export async function fetchAllowedModelsRich(force = false): Promise<RichAllowedModels | null> {
  if (!force && cache && Date.now() - cache.atMs < ALLOWED_MODELS_RICH_TTL_MS) return cache.result;
  const mine = ++newestFetch;
  try {
    const reply = await accountRequest(await getAccessToken(), '/api/me/allowed-models?app=ovd');
    if (reply === null || reply.status !== 200) return null;
    const result = readRichAllowedModels(JSON.parse(reply.body), new Date().toISOString());
    if (mine === newestFetch) cache = { result, atMs: Date.now() };
    return result;
  } catch (e) {
    console.warn('[providersApi] fetchAllowedModelsRich failed:', e);
    return null;
  }
}

export function invalidateAllowedModelsRich(): void {
  cache = null;
  newestFetch++;
}

/**
 * One group per provider in order of first appearance, named by its first
 * model's `provider_name` (else the id) and typed by the first model that
 * has a type; models by `sort_order`, then name; groups by name. Names
 * compare in the collator's order.
 */
export function groupByProvider(models: readonly RichModel[], collator: Intl.Collator = new Intl.Collator()): ProviderGroup[] {
  const groups = new Map<string, ProviderGroup>();
  for (const m of models) {
    let g = groups.get(m.provider_id);
    if (!g) {
      g = { provider_id: m.provider_id, provider_name: m.provider_name || m.provider_id, models: [] };
      groups.set(m.provider_id, g);
    }
    if (g.type === undefined && m.provider_type !== undefined) g.type = m.provider_type;
    g.models.push(m);
  }
  const list = [...groups.values()];
  for (const g of list) {
    g.models.sort((a, b) => a.sort_order - b.sort_order || collator.compare(a.display_name, b.display_name));
  }
  return list.sort((a, b) => collator.compare(a.provider_name, b.provider_name));
}
