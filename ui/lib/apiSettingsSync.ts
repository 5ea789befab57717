// Keeps the account's preferences (payment mode, proxy switch, theme,
// language, currency) and its figures in step between the settings store
// and the account server, both ways. The pull reads "/api/me" at start-up
// and on window focus, at most every 30 s; the pushes go through the outbox,
// so a change made offline lands later. A preference with a write still
// queued is not overwritten by the pull: the server has not seen it yet.
import { currencyToServer, cultureToLanguage, languageToCulture, normalizeCurrencyPreference } from './accountPreferences';
import {
  accountRequest,
  pickBool,
  pickMember,
  pickNonEmptyText,
  pickNumber,
  pickObject,
  pickText,
} from './accountServer';
import { getAccessToken } from './authService';
import type { HttpResult } from './host/commands';
import { isJsonObject, parseJsonOrUndefined } from './json';
import { sendOrEnqueue, type OutboxItem } from './outbox';
import { pendingOutboxKinds, pendingOutboxRow } from './repositories';
import { settingsPort } from './settingsPort';
import type { AgentApplicationStatus, ApiMode, CurrencySetting, Language, Theme } from './settingsTypes';

export const API_SETTINGS_PULL_THROTTLE_MS = 30_000;

export interface ApiSettingsPatch {
  apiMode?: ApiMode;
  useProxy?: boolean;
}

/** The outbox kinds of the pushes; each is also its own de-duplication key. */
export type PreferenceKind = 'api-settings' | 'theme' | 'language' | 'currency';

/** Time (ms) of the last pull that got an answer; per window. */
let lastApiSettingsSyncAt = 0;

let boundModelCacheReload: (() => Promise<void>) | null = null;

/**
 * What runs after a change of what the account may use (the pull changed
 * the payment mode, in the background; a customer-type switch): dropping
 * both allowed-model caches and reloading the model store. The page's
 * start-up binds it (the model store is out of this layer's reach); null
 * unbinds.
 */
export function setModelCacheReload(reload: (() => Promise<void>) | null): void {
  boundModelCacheReload = reload;
}

/** Runs the bound reload; nothing while none is bound. Rejects with the reload's failure. */
export async function reloadModelCaches(): Promise<void> {
  if (boundModelCacheReload) await boundModelCacheReload();
}

const API_MODES: readonly ApiMode[] = ['orva-credits', 'own-key'];
const THEMES: readonly Theme[] = ['dark', 'light'];
const APPLICATION_STATUSES: readonly AgentApplicationStatus[] = ['pending', 'approved', 'rejected'];

const oneOf = <T extends string>(v: unknown, allowed: readonly T[]): T | undefined =>
  allowed.includes(v as T) ? (v as T) : undefined;

/**
 * Applies the account document, in the order payment mode, proxy switch,
 * theme, language, currency, agent status, credits, discount, e-mail and
 * name, each only where the server's value is valid and differs. The mode
 * and the switch go through the same actions as a user's change and so are
 * pushed back once.
 */
async function applyAccountDocument(doc: Record<string, unknown>): Promise<void> {
  const port = settingsPort();
  const store = () => port.getState();
  const queued = await pendingOutboxKinds();

  const apiMode = oneOf(pickText(doc, 'apiMode'), API_MODES);
  if (apiMode && apiMode !== store().apiMode && !queued.has('api-settings')) {
    changeApiMode(apiMode);
    void reloadModelCaches().catch((e: unknown) =>
      console.warn('[apiSettingsSync] model-cache reload after apiMode change failed:', e),
    );
  }
  const useProxy = pickBool(doc, 'useProxy');
  if (useProxy !== undefined && useProxy !== store().useProxy && !queued.has('api-settings')) changeUseProxy(useProxy);

  const theme = oneOf(pickText(doc, 'preferredTheme'), THEMES);
  if (theme && theme !== store().theme && !queued.has('theme')) port.setState({ theme });

  const language = cultureToLanguage(pickMember(doc, 'preferredCulture'));
  if (language && language !== store().language && !queued.has('language')) store().setLanguage(language);

  const currency = normalizeCurrencyPreference(pickMember(doc, 'preferredCurrency'));
  if (currency && currency !== store().currency && !queued.has('currency')) store().setCurrency(currency);

  const isAgent = pickBool(doc, 'isAgent') === true;
  const ownAgentCode = pickNonEmptyText(doc, 'ownAgentCode') ?? null;
  const status = oneOf(pickText(doc, 'agentApplicationStatus'), APPLICATION_STATUSES) ?? 'none';
  const s = store();
  if (isAgent !== s.isAgent || ownAgentCode !== s.ownAgentCode || status !== s.agentApplicationStatus) {
    s.setAgentStatus(isAgent, ownAgentCode, status);
  }

  const credits = pickObject(doc, 'credits');
  if (credits) {
    const balance = pickNumber(credits, 'balance');
    if (balance !== undefined && balance !== store().creditBalance) store().setCreditBalance(balance);
    const rate = pickNumber(credits, 'usdToNokRate', (n) => n > 0);
    if (rate !== undefined) store().setUsdToNokRate(rate);
    const bonus = pickNumber(credits, 'bonusRemainingUsd') ?? 0;
    const total = pickNumber(credits, 'totalAvailableUsd') ?? balance ?? 0;
    if (bonus !== store().bonusRemainingUsd || total !== store().totalAvailableUsd) {
      store().setBonusAndTotalAvailable(bonus, total);
    }
  }

  const pct = pickNumber(doc, 'enterpriseDiscountPct', (n) => n > 0) ?? null;
  const reason = pickText(doc, 'enterpriseDiscountReason') ?? null;
  const setAt = pickText(doc, 'enterpriseDiscountSetAt') ?? null;
  const d = store();
  if (pct !== d.enterpriseDiscountPct || reason !== d.enterpriseDiscountReason || setAt !== d.enterpriseDiscountSetAt) {
    d.setEnterpriseDiscount(pct, reason, setAt);
  }

  const email = pickNonEmptyText(doc, 'email');
  if (email && email !== store().userEmail) store().setUserEmail(email);
  const name = pickNonEmptyText(doc, 'name');
  if (name && name !== store().userName) store().setUserName(name);
}

/**
 * The pull. Unless forced, at most once per 30 s of answered pulls: a
 * transport failure does not count, so the next focus tries again. Never
 * fails; a failure leaves the store as it was.
 */
export async function bootstrapApiSettings(force = false): Promise<void> {
  try {
    if (!force && Date.now() - lastApiSettingsSyncAt < API_SETTINGS_PULL_THROTTLE_MS) return;
    const token = await getAccessToken();
    if (!token) return;
    let reply: HttpResult;
    try {
      reply = (await accountRequest(token, '/api/me')) as HttpResult;
    } catch (e) {
      console.warn('[apiSettingsSync] /api/me network error:', e);
      return;
    }
    lastApiSettingsSyncAt = Date.now();
    if (reply.status !== 200) {
      console.warn(`[apiSettingsSync] /api/me returned ${reply.status}`);
      return;
    }
    const doc = parseJsonOrUndefined(reply.body);
    if (!isJsonObject(doc)) return;
    await applyAccountDocument(doc);
  } catch (e) {
    console.warn('[apiSettingsSync] applying the account settings failed:', e);
  }
}

/** Pulls (throttled) whenever the window gains focus; the function that stops it. */
export function installApiSettingsFocusSync(): () => void {
  const onFocus = () => void bootstrapApiSettings();
  window.addEventListener('focus', onFocus);
  return () => window.removeEventListener('focus', onFocus);
}

/** Hands one preference write to the outbox; signed out, nothing happens. Never fails. */
async function push(kind: PreferenceKind, endpoint: string, body: Record<string, unknown>): Promise<void> {
  try {
    if (!(await getAccessToken())) return;
    const item: OutboxItem = { endpoint, method: 'PUT', body, kind, dedupeKey: kind };
    await sendOrEnqueue(item);
  } catch (e) {
    console.warn(`[apiSettingsSync] push of ${kind} failed:`, e);
  }
}

/**
 * Pushes a changed payment mode or proxy switch. Only the newest queued
 * write of a kind stays, so a patch is sent merged over the one still
 * queued (newer members win): a mode and a switch changed offline both land.
 */
export function pushApiSettings(patch: ApiSettingsPatch): Promise<void> {
  // One after another, so each reads the row the one before it queued.
  apiSettingsPushes = apiSettingsPushes.then(() => pushMergedApiSettings(patch));
  return apiSettingsPushes;
}

let apiSettingsPushes: Promise<void> = Promise.resolve();

async function pushMergedApiSettings(patch: ApiSettingsPatch): Promise<void> {
  let body: Record<string, unknown> = { ...patch };
  try {
    const queued = await pendingOutboxRow('api-settings', 'api-settings');
    const earlier = queued?.body ? parseJsonOrUndefined(queued.body) : undefined;
    if (isJsonObject(earlier)) body = { ...earlier, ...patch };
  } catch (e) {
    console.warn('[apiSettingsSync] reading the queued api-settings write failed:', e);
  }
  await push('api-settings', '/api/me/api-settings', body);
}

export function pushTheme(theme: Theme): Promise<void> {
  return push('theme', '/api/me/theme', { theme });
}

export function pushLanguage(language: Language): Promise<void> {
  return push('language', '/api/me/culture', { culture: languageToCulture(language) });
}

export function pushCurrency(currency: CurrencySetting): Promise<void> {
  return push('currency', '/api/me/currency', { currency: currencyToServer(currency) });
}

function pushInBackground(patch: ApiSettingsPatch): void {
  void pushApiSettings(patch);
}

/** Sets the payment mode and pushes it; a failed push is silent, the local change stands. */
export function changeApiMode(mode: ApiMode): void {
  settingsPort().getState().setApiMode(mode);
  pushInBackground({ apiMode: mode });
}

/** Sets the proxy switch and pushes it; a failed push is silent, the local change stands. */
export function changeUseProxy(flag: boolean): void {
  settingsPort().getState().setUseProxy(flag);
  pushInBackground({ useProxy: flag });
}
