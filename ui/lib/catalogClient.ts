// OrvaCo's model catalogue: one document (the bootstrap) with the providers,
// their API base addresses and key forms, the models with prices and limits,
// each provider's default model and the model categories. Kept in memory for
// 15 minutes and revalidated with its entity tag; a bad or empty answer never
// replaces a good copy. No failure reaches a caller: lookups answer the last
// good document, or null and empty values when there has never been one.
import { httpRequest } from './api';
import { isJsonObject } from './json';
import { settingsPort } from './settingsPort';

export interface CatalogProvider {
  /** "orva" is OrvaCo's proxy; "anthropic", "openai" and others are providers. */
  id: string;
  display_name: string;
  /** The base to which "/v1/chat/completions" or "/v1/messages" is appended. */
  api_base_url: string;
  /** A regular expression that a key of this provider matches. */
  api_key_regex?: string;
  /** The text a key of this provider begins with. */
  api_key_prefix?: string;
}

export interface CatalogModel {
  id: string;
  provider_id: string;
  display_name: string;
  /** US dollars per 1,000 tokens. */
  input_price_per_1k_usd: number;
  output_price_per_1k_usd: number;
  is_deprecated: boolean;
  categories?: string[];
  /** Such as "fast" or "budget". */
  tier: string;
  max_context_tokens: number;
  /** Anthropic's `max_tokens` when above 0. */
  max_output_tokens: number;
}

export interface CatalogCategory {
  code: string;
  display_name_en: string;
  display_name_nb: string;
}

/** The document as the page reads it; further fields are ignored. */
export interface CatalogBootstrap {
  providers: CatalogProvider[];
  models: CatalogModel[];
  /** Provider id -> model id. */
  defaults: Record<string, string>;
  categories?: CatalogCategory[];
}

export const CATALOG_APP_ID = 'ovd';
export const CATALOG_TTL_MS = 900_000;

interface BootstrapCache {
  data: CatalogBootstrap;
  etag: string | null;
  /** The time of the last good answer (ms). */
  fetchedAtMs: number;
}

let bootstrapCache: BootstrapCache | null = null;

/** The sign-in address with a final "/auth" (or "/auth/") replaced by "/catalog/v1"; other addresses unchanged. */
export function catalogBaseUrl(authUrl: string): string {
  return authUrl.replace(/\/auth\/?$/, '/catalog/v1');
}

export function bootstrapUrl(authUrl: string): string {
  return `${catalogBaseUrl(authUrl)}/bootstrap?app=${CATALOG_APP_ID}`;
}

function entityTag(headers: Record<string, string>): string | null {
  return headers.etag ?? headers.ETag ?? headers.Etag ?? null;
}

const hasTextId = (v: unknown): boolean => isJsonObject(v) && typeof v.id === 'string';

/**
 * The document when the body has `providers` and `models` as lists and a
 * `defaults` value; else throws. List elements without a text `id` are left
 * out, so no lookup meets them.
 */
function readDocument(body: string): CatalogBootstrap {
  const doc: unknown = JSON.parse(body);
  if (!isJsonObject(doc) || !Array.isArray(doc.providers) || !Array.isArray(doc.models) || doc.defaults === undefined) {
    throw new Error('bootstrap response missing required fields');
  }
  return {
    ...doc,
    providers: doc.providers.filter(hasTextId),
    models: doc.models.filter(hasTextId),
  } as unknown as CatalogBootstrap;
}

/**
 * One fetch, answering the cache to keep next: the new document, the current
 * copy renewed (304, or an empty list while a copy exists), or the current
 * copy unchanged on any failure. `revalidate` false sends no entity tag.
 */
async function fetchBootstrap(revalidate: boolean): Promise<BootstrapCache | null> {
  const headers: Record<string, string> = { Accept: 'application/json' };
  const sentTag = revalidate ? bootstrapCache?.etag : null;
  if (sentTag) headers['If-None-Match'] = sentTag;
  let reply;
  try {
    reply = await httpRequest(bootstrapUrl(settingsPort().getState().authUrl), { method: 'GET', headers });
  } catch (e) {
    console.warn('[catalog] bootstrap network error:', e);
    return bootstrapCache;
  }
  const now = Date.now();
  if (reply.status === 304 && bootstrapCache) return { ...bootstrapCache, fetchedAtMs: now };
  if (reply.status !== 200) {
    console.warn(`[catalog] bootstrap returned ${reply.status}, keeping cache`);
    return bootstrapCache;
  }
  let doc: CatalogBootstrap;
  try {
    doc = readDocument(reply.body);
  } catch (e) {
    console.warn('[catalog] bootstrap parse error, keeping cache:', e);
    return bootstrapCache;
  }
  if (doc.models.length === 0 && bootstrapCache) {
    console.warn('[catalog] bootstrap returned empty models array, keeping cache');
    return { ...bootstrapCache, fetchedAtMs: now };
  }
  return { data: doc, etag: entityTag(reply.headers), fetchedAtMs: now };
}

async function fetchAndKeep(revalidate: boolean): Promise<CatalogBootstrap | null> {
  const next = await fetchBootstrap(revalidate);
  if (next) bootstrapCache = next;
  return next?.data ?? null;
}

/** The document: the cached one while younger than 15 minutes, else fetched (revalidated by its entity tag). */
export async function getBootstrap(): Promise<CatalogBootstrap | null> {
  if (bootstrapCache && Date.now() - bootstrapCache.fetchedAtMs < CATALOG_TTL_MS) return bootstrapCache.data;
  return fetchAndKeep(true);
}

/**
 * Fetches the document anew, without the entity tag. The copy held so far
 * stays the fallback: a failed or empty answer answers it, so a refresh
 * never loses a good catalogue.
 */
export function refresh(): Promise<CatalogBootstrap | null> {
  return fetchAndKeep(false);
}

export async function getProviders(): Promise<CatalogProvider[]> {
  return (await getBootstrap())?.providers ?? [];
}

export async function getModels(): Promise<CatalogModel[]> {
  return (await getBootstrap())?.models ?? [];
}

export async function getModel(modelId: string): Promise<CatalogModel | null> {
  return (await getModels()).find((m) => m.id === modelId) ?? null;
}

export async function getDefaults(): Promise<Record<string, string>> {
  const defaults = (await getBootstrap())?.defaults;
  return isJsonObject(defaults) ? (defaults as Record<string, string>) : {};
}

export async function getCategories(): Promise<CatalogCategory[]> {
  const categories = (await getBootstrap())?.categories;
  return Array.isArray(categories) ? categories : [];
}

export async function getDefaultModelForProvider(providerId: string): Promise<string | null> {
  const defaults = await getDefaults();
  const id = Object.hasOwn(defaults, providerId) ? defaults[providerId] : undefined;
  return typeof id === 'string' && id ? id : null;
}

export async function getProviderApiBaseUrl(providerId: string): Promise<string | null> {
  return (await getProviders()).find((p) => p.id === providerId)?.api_base_url ?? null;
}

/**
 * The provider whose key pattern matches anywhere in the key, trying every
 * pattern (in catalogue order) before any prefix, so a provider whose keys
 * are a longer form of another's prefix is known by its pattern. A pattern
 * that does not compile is skipped.
 */
export function matchProviderByKey(providers: readonly CatalogProvider[], key: string): string | null {
  if (!key) return null;
  for (const p of providers) {
    if (!p.api_key_regex) continue;
    let pattern: RegExp;
    try {
      pattern = new RegExp(p.api_key_regex);
    } catch {
      continue;
    }
    if (pattern.test(key)) return p.id;
  }
  for (const p of providers) {
    if (p.api_key_prefix && key.startsWith(p.api_key_prefix)) return p.id;
  }
  return null;
}

export async function detectProviderFromKey(apiKey: string): Promise<string | null> {
  if (!apiKey) return null;
  return matchProviderByKey(await getProviders(), apiKey);
}
