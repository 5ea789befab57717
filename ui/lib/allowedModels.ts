// The models the signed-in account may use now (its entitlements), as ids
// with per-model availability, cached for five minutes. Null means no
// filter: every failure, a missing token and an unrecognisable body give it.
import { accountRequest, pickBool, pickNonEmptyText } from './accountServer';
import { getAccessToken } from './authService';
import { isJsonObject } from './json';

export interface AllowedModelMeta {
  id: string;
  availableForUser: boolean;
  /** Server values include "deprecated", "no_provider_key", "no_provider_master_key", "not_allowed_for_customer_type". */
  unavailableReason: string | null;
  isDeprecated: boolean;
}

export interface AllowedModelsResult {
  /** The models the account may use now. */
  allowedModelIds: string[];
  /** The filter the server applied; empty when none. */
  filteredBy: string;
  /** By model id (own members only). */
  meta: Record<string, AllowedModelMeta>;
}

export const ALLOWED_MODELS_TTL_MS = 300_000;
export const DEFAULT_ALLOWED_MODELS_APP = 'ovd';

function metaOf(element: Record<string, unknown> & { id: string }): AllowedModelMeta {
  return {
    id: element.id,
    availableForUser: pickBool(element, 'availableForUser') ?? true,
    unavailableReason: pickNonEmptyText(element, 'unavailableReason') ?? null,
    isDeprecated: pickBool(element, 'isDeprecated') === true,
  };
}

const isModelObject = (v: unknown): v is Record<string, unknown> & { id: string } =>
  isJsonObject(v) && typeof v.id === 'string';

/**
 * Reads an entitlement body: `allowedModelIds` (its texts), else `models`
 * (texts, or objects with a text `id` and their availability; the ids are
 * then those not marked unavailable). Null when the body has neither list.
 */
export function readAllowedModels(body: unknown): AllowedModelsResult | null {
  if (!isJsonObject(body)) return null;
  const filteredBy = pickNonEmptyText(body, 'filteredBy') ?? '';
  if (Array.isArray(body.allowedModelIds)) {
    return { allowedModelIds: body.allowedModelIds.filter((v): v is string => typeof v === 'string'), filteredBy, meta: {} };
  }
  if (!Array.isArray(body.models)) return null;
  const meta: Record<string, AllowedModelMeta> = Object.create(null) as Record<string, AllowedModelMeta>;
  let taken = 0;
  for (const element of body.models) {
    if (typeof element === 'string') {
      meta[element] = { id: element, availableForUser: true, unavailableReason: null, isDeprecated: false };
      taken++;
    } else if (isModelObject(element)) {
      meta[element.id] = metaOf(element);
      taken++;
    }
  }
  const total = body.models.length;
  const textCount = body.models.filter((v) => typeof v === 'string').length;
  if ((textCount !== total && textCount !== 0) || taken !== total) {
    console.warn(`[allowedModels] mixed element shapes; parsed ${taken}/${total}`);
  }
  const allowedModelIds = Object.values(meta)
    .filter((m) => m.availableForUser)
    .map((m) => m.id);
  return { allowedModelIds, filteredBy, meta: { ...meta } };
}

let cache: { result: AllowedModelsResult; atMs: number } | null = null;
let rawShapeLogged = false;
// Each fetch takes the next number, and a drop takes one too: only the
// newest fetch writes the cache, so an answer begun before a drop (an older
// customer type, say) cannot refill it.
let newestFetch = 0;

async function fetchFresh(app: string): Promise<AllowedModelsResult | null> {
  let reply;
  try {
    reply = await accountRequest(await getAccessToken(), `/api/me/allowed-models?app=${encodeURIComponent(app)}`);
  } catch (e) {
    console.warn('[allowedModels] fetch error:', e);
    return null;
  }
  if (reply === null || reply.status === 404) return null;
  if (reply.status !== 200) {
    console.warn(`[allowedModels] /api/me/allowed-models returned ${reply.status}`);
    return null;
  }
  let body: unknown;
  try {
    body = JSON.parse(reply.body);
  } catch (e) {
    console.warn('[allowedModels] parse error, treating as no filter:', e);
    return null;
  }
  if (!rawShapeLogged) {
    rawShapeLogged = true;
    console.debug('[allowedModels] VM1 raw shape:', isJsonObject(body) ? Object.keys(body) : typeof body);
  }
  const result = readAllowedModels(body);
  if (!result) {
    console.warn(
      '[allowedModels] no recognisable id field in response (expected allowedModelIds or models); treating as no filter',
    );
  }
  return result;
}

/** The entitlements: the cached result while younger than five minutes, else fetched. Null: no filter. */
export async function fetchAllowedModels(app: string = DEFAULT_ALLOWED_MODELS_APP): Promise<AllowedModelsResult | null> {
  if (cache && Date.now() - cache.atMs < ALLOWED_MODELS_TTL_MS) return cache.result;
  const mine = ++newestFetch;
  const result = await fetchFresh(app);
  // A null outcome leaves an older cached result in place.
  if (result && mine === newestFetch) cache = { result, atMs: Date.now() };
  return result;
}

export function invalidateAllowedModels(): void {
  cache = null;
  newestFetch++;
}

/** The cached result whatever its age, or null. */
export function getCachedAllowedModels(): AllowedModelsResult | null {
  return cache?.result ?? null;
}
