// The user's model preferences on the account server: favourites, hidden
// models, manual order and last use. Reads answer an empty list on any
// failure; writes warn and are not retried.
import { accountRequest, pickBool, pickNonEmptyText, pickNumber, pickText } from './accountServer';
import { getAccessToken } from './authService';
import { isJsonObject } from './json';

export interface ModelPreference {
  modelId: string;
  isHidden: boolean;
  isFavorite: boolean;
  sortOrder: number | null;
  /** ISO time, or null when never used. */
  lastUsedUtc: string | null;
}

export const PREFERENCES_APP_ID = 'ovd';

type Body = Record<string, unknown>;

/** One preference of the server's list; null when it has no id. */
export function readPreference(o: Body): ModelPreference | null {
  const modelId = pickNonEmptyText(o, 'modelId');
  if (!modelId) return null;
  return {
    modelId,
    isHidden: pickBool(o, 'isHidden') === true,
    isFavorite: pickBool(o, 'isFavorite') === true,
    sortOrder: pickNumber(o, 'sortOrder') ?? null,
    lastUsedUtc: pickText(o, 'lastUsedUtc') ?? null,
  };
}

/** A JSON body with the authorised headers; null without a sign-in token (nothing sent). */
async function send(path: string, method: string, body: unknown) {
  return accountRequest(await getAccessToken(), path, {
    method,
    body: JSON.stringify(body),
    headers: { 'Content-Type': 'application/json' },
  });
}

export async function loadModelPreferences(): Promise<ModelPreference[]> {
  let reply;
  try {
    reply = await accountRequest(await getAccessToken(), `/api/me/model-preferences?app=${PREFERENCES_APP_ID}`);
  } catch (e) {
    console.warn('[modelPreferences] load network error:', e);
    return [];
  }
  if (reply === null || reply.status === 404) return [];
  if (reply.status !== 200) {
    console.warn(`[modelPreferences] load returned ${reply.status}`);
    return [];
  }
  let body: unknown;
  try {
    body = JSON.parse(reply.body);
  } catch {
    return [];
  }
  const list = isJsonObject(body) && Array.isArray(body.preferences) ? body.preferences : [];
  return list.flatMap((e) => (isJsonObject(e) ? (readPreference(e) ?? []) : []));
}

/** The wire form of one preference: only the members that are set, never the last use. */
function wirePreference(p: ModelPreference): Body {
  const out: Body = { model_id: p.modelId };
  if (typeof p.isHidden === 'boolean') out.is_hidden = p.isHidden;
  if (typeof p.isFavorite === 'boolean') out.is_favorite = p.isFavorite;
  if (p.sortOrder !== null && p.sortOrder !== undefined) out.sort_order = p.sortOrder;
  return out;
}

/** Sends the preferences (those with an id); the server upserts each. */
export async function saveModelPreferences(preferences: readonly ModelPreference[]): Promise<void> {
  const body = { app: PREFERENCES_APP_ID, preferences: preferences.filter((p) => p.modelId).map(wirePreference) };
  try {
    const reply = await send('/api/me/model-preferences', 'PUT', body);
    if (reply === null) return;
    if (reply.status === 404) console.warn('[modelPreferences] PUT 404 — VM1 endpoint not deployed yet');
    else if (reply.status >= 400) console.warn(`[modelPreferences] PUT returned ${reply.status}`);
  } catch (e) {
    console.warn('[modelPreferences] PUT failed:', e);
  }
}

/** Records a use of the model; the server sets its last use. */
export async function touchModel(modelId: string): Promise<void> {
  try {
    const reply = await send('/api/me/model-preferences/touch', 'POST', { app: PREFERENCES_APP_ID, model_id: modelId });
    if (reply && reply.status !== 404 && reply.status >= 400) console.warn(`[modelPreferences] touch returned ${reply.status}`);
  } catch {
    // A lost use only leaves the order as it was.
  }
}
