// OrvaCo's usage record as the dashboards, the reports and the chat's
// totals read it: the usage history normalised from the server's keys, the
// dashboard snapshot (plan, employees, key count, period totals, the 30-day
// series, the footprint) and the footprint formulas. Every call goes to the
// account server through the host's `http_request` and never fails towards
// its caller: a failure yields null, the cached copy or the defaults.
import { getApiOrigin, accountRequest } from './accountServer';
import { getAccessToken } from './authService';
import type {
  BillingHistory,
  DashboardBilling,
  DashboardSnapshot,
  DailyUsagePoint,
  EmployeeInfo,
  EnvironmentFootprint,
  GreenAiFormulas,
  IntegrityFlags,
  PeriodSummary,
  PlanInfo,
  UsageEntry,
  UsagePeriod,
  UsageSummary,
} from './dashboardTypes';
import { invoke, type HttpResult } from './host/commands';
import { isJsonObject, parseJsonOrUndefined } from './json';
import { settingsPort } from './settingsPort';

const DAY_MS = 86_400_000;

export type HistoryPeriod = 'day' | 'month';

// --- Dates ------------------------------------------------------------------

/** YYYY-MM-DD of the date's calendar day in the local time zone. */
export function formatLocalDate(d: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${String(d.getFullYear()).padStart(4, '0')}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** Today's local calendar date. */
export function todayDate(): string {
  return formatLocalDate(new Date());
}

/** The last day of a history request: today's local date. */
export const historyToDate = todayDate;

/** The local date of the first day of the current month. */
export function monthStartDate(): string {
  const now = new Date();
  return formatLocalDate(new Date(now.getFullYear(), now.getMonth(), 1));
}

/** The UTC calendar date of the moment `days` × 24 hours ago. */
export function utcDateDaysAgo(days: number, nowMs = Date.now()): string {
  return new Date(nowMs - days * DAY_MS).toISOString().slice(0, 10);
}

/** Today's UTC calendar date. */
export function todayIsoDate(nowMs = Date.now()): string {
  return utcDateDaysAgo(0, nowMs);
}

/** The web view's IANA time zone, "UTC" when it reports none. */
function timeZone(): string {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || 'UTC';
  } catch {
    return 'UTC';
  }
}

// --- Tolerant readers -------------------------------------------------------

/** The value of the first key present and not null; the later keys are not looked at. */
function firstPresent(record: Record<string, unknown>, keys: readonly string[]): unknown {
  for (const key of keys) {
    const v = record[key];
    if (v !== undefined && v !== null) return v;
  }
  return undefined;
}

const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** The first present key's value when a finite number, else 0 (a text "12" is 0, not 12). */
function numberOf(record: Record<string, unknown>, ...keys: string[]): number {
  const v = firstPresent(record, keys);
  return isFiniteNumber(v) ? v || 0 : 0;
}

/** The first present key's finite number, else undefined. */
function optionalNumberOf(record: Record<string, unknown>, ...keys: string[]): number | undefined {
  const v = firstPresent(record, keys);
  return isFiniteNumber(v) ? v : undefined;
}

/** The first present key's value as text, else the fallback. */
function textOf(record: Record<string, unknown>, keys: readonly string[], fallback: string): string {
  const v = firstPresent(record, keys);
  return v === undefined ? fallback : String(v);
}

export function readUsageEntry(r: Record<string, unknown>): UsageEntry {
  return {
    timestamp: textOf(r, ['timestamp', 'ts'], ''),
    provider: textOf(r, ['provider'], ''),
    model: textOf(r, ['model'], ''),
    tokens_input_sent: numberOf(r, 'tokens_input_sent', 'tokensInputSent', 'tokens_in', 'input_tokens', 'inputTokens', 'tokens_input'),
    tokens_output: numberOf(r, 'tokens_output', 'tokensOutput', 'tokens_out', 'output_tokens', 'outputTokens'),
    tokens_input_saved: numberOf(r, 'tokens_input_saved', 'tokensInputSaved', 'tokens_saved', 'tokensSaved'),
    customer_charge_usd: numberOf(r, 'customer_charge_usd'),
    gross_savings_usd: numberOf(r, 'gross_savings_usd'),
    customer_savings_usd: numberOf(r, 'customer_savings_usd'),
    orvaco_profit_usd: numberOf(r, 'orvaco_profit_usd'),
    balance_after_usd: numberOf(r, 'balance_after_usd'),
  };
}

export function readUsagePeriod(r: Record<string, unknown>): UsagePeriod {
  return {
    date: textOf(r, ['date', 'period_start'], ''),
    customer_charge_usd: numberOf(r, 'customer_charge_usd'),
    gross_savings_usd: numberOf(r, 'gross_savings_usd'),
    customer_savings_usd: numberOf(r, 'customer_savings_usd'),
    orvaco_profit_usd: numberOf(r, 'orvaco_profit_usd'),
    request_count: numberOf(r, 'request_count'),
    tokens_used: numberOf(r, 'tokens_used', 'tokensUsed', 'total_tokens_used'),
  };
}

function readIntegrity(v: unknown): IntegrityFlags | undefined {
  if (!isJsonObject(v)) return undefined;
  const flags: IntegrityFlags = {};
  if (isFiniteNumber(v.sum_drift_usd)) flags.sum_drift_usd = v.sum_drift_usd;
  if (typeof v.sum_ok === 'boolean') flags.sum_ok = v.sum_ok;
  if (typeof v.tokens_ok === 'boolean') flags.tokens_ok = v.tokens_ok;
  return flags;
}

/** The server's summary as it stands, before any fallback. */
export function readUsageSummary(r: Record<string, unknown>): UsageSummary {
  const summary: UsageSummary = {
    totalSpentUsd: numberOf(r, 'total_spent_usd', 'totalSpentUsd'),
    totalSavingsUsd: numberOf(r, 'total_savings_usd', 'totalSavingsUsd'),
    totalCustomerSavingsUsd: numberOf(r, 'total_customer_savings_usd', 'totalCustomerSavingsUsd'),
    totalOrvacoProfitUsd: numberOf(r, 'total_orvaco_profit_usd', 'totalOrvacoProfitUsd'),
    totalTokensSaved: numberOf(r, 'total_tokens_saved', 'totalTokensSaved'),
    totalTokensUsed: numberOf(r, 'total_tokens_used', 'totalTokensUsed', 'total_tokens', 'totalTokens', 'tokens_used', 'tokensUsed'),
    totalRequests: numberOf(r, 'total_requests', 'totalRequests'),
  };
  const optional = {
    totalSavingsPct: optionalNumberOf(r, 'total_savings_pct', 'totalSavingsPct'),
    totalEnergyKwh: optionalNumberOf(r, 'total_energy_kwh', 'totalEnergyKwh'),
    totalCo2Kg: optionalNumberOf(r, 'total_co2_kg', 'totalCo2Kg'),
    totalWaterLiters: optionalNumberOf(r, 'total_water_liters', 'totalWaterLiters'),
    totalGpuHours: optionalNumberOf(r, 'total_gpu_hours', 'totalGpuHours'),
    totalDatacenterAreaM2: optionalNumberOf(r, 'total_datacenter_area_m2', 'totalDatacenterAreaM2'),
  };
  for (const [name, v] of Object.entries(optional)) {
    if (v !== undefined) summary[name as keyof typeof optional] = v;
  }
  const integrity = readIntegrity(r._integrity);
  if (integrity) summary.integrity = integrity;
  return summary;
}

/** x rounded to a whole number, halves up; a hair of tolerance keeps 14.4999999 (a decimal 14.5) from going down. */
function roundHalfUp(x: number): number {
  return Math.floor(x + 0.5 + 1e-9);
}

const zeroSummary = (): UsageSummary => ({
  totalSpentUsd: 0,
  totalSavingsUsd: 0,
  totalCustomerSavingsUsd: 0,
  totalOrvacoProfitUsd: 0,
  totalTokensSaved: 0,
  totalTokensUsed: 0,
  totalRequests: 0,
});

/**
 * A history document as the server sent it, read tolerantly, with the
 * summary completed from its periods and entries where the server's totals
 * are missing. A document without entries and periods has zero totals,
 * whatever its summary says.
 */
export function readBillingHistory(doc: unknown): BillingHistory {
  const d = isJsonObject(doc) ? doc : {};
  const entries = Array.isArray(d.entries) ? d.entries.filter(isJsonObject).map(readUsageEntry) : [];
  const periods = Array.isArray(d.periods) ? d.periods.filter(isJsonObject).map(readUsagePeriod) : undefined;
  if (entries.length === 0 && (periods === undefined || periods.length === 0)) {
    return periods === undefined ? { entries, summary: zeroSummary() } : { entries, periods, summary: zeroSummary() };
  }
  const summary = readUsageSummary(isJsonObject(d.summary) ? d.summary : {});
  const serverRequests = summary.totalRequests;
  if (serverRequests <= 0) summary.totalRequests = entries.length;

  if (periods && periods.length > 0 && summary.totalSpentUsd === 0 && summary.totalSavingsUsd === 0) {
    let requests = 0;
    for (const p of periods) {
      summary.totalSpentUsd += p.customer_charge_usd;
      summary.totalSavingsUsd += p.gross_savings_usd;
      summary.totalCustomerSavingsUsd += p.customer_savings_usd;
      summary.totalOrvacoProfitUsd += p.orvaco_profit_usd;
      requests += p.request_count;
    }
    // Adding the periods' counts to the entry count would count free
    // requests twice: the server's count first, then the periods', then the entries.
    summary.totalRequests = serverRequests > 0 ? serverRequests : requests > 0 ? requests : entries.length;
  }

  if (entries.length > 0 && summary.totalSpentUsd === 0 && summary.totalSavingsUsd === 0) {
    for (const e of entries) {
      summary.totalSpentUsd += e.customer_charge_usd;
      summary.totalSavingsUsd += e.gross_savings_usd;
      summary.totalCustomerSavingsUsd += e.customer_savings_usd;
      summary.totalOrvacoProfitUsd += e.orvaco_profit_usd;
      summary.totalTokensSaved += e.tokens_input_saved;
    }
    summary.totalRequests = entries.length;
  }

  if (entries.length > 0 && summary.totalTokensUsed === 0) {
    summary.totalTokensUsed = entries.reduce((sum, e) => sum + e.tokens_input_sent + e.tokens_output, 0);
  }

  if (summary.totalSavingsPct === undefined) {
    const denominator = summary.totalSavingsUsd + summary.totalSpentUsd;
    summary.totalSavingsPct = denominator > 0 ? roundHalfUp((summary.totalSavingsUsd / denominator) * 100) : 0;
  }
  return periods === undefined ? { entries, summary } : { entries, periods, summary };
}

// --- Requests ---------------------------------------------------------------

function warn(what: string, e: unknown): void {
  console.warn(`[dashboardService] ${what}:`, e);
}

/** The account server's origin: the protocol and host of the settings store's sign-in address. */
export const getDashboardOrigin = getApiOrigin;

/**
 * GET of an account-server path with the sign-in token. Null without a
 * token (nothing is sent) and for any failure; every status resolves.
 */
export async function authorizedGet(path: string): Promise<HttpResult | null> {
  try {
    return await accountRequest(await getAccessToken(), path);
  } catch (e) {
    warn(`GET ${path} failed`, e);
    return null;
  }
}

/** The JSON object of a 200 reply, else null. */
function okObject(reply: HttpResult | null): Record<string, unknown> | null {
  if (!reply || reply.status !== 200) return null;
  const doc = parseJsonOrUndefined(reply.body);
  return isJsonObject(doc) ? doc : null;
}

/**
 * The usage history between two local calendar dates (YYYY-MM-DD), by day
 * or by month, at most `limit` entries; null without a sign-in, for any
 * status but 200 and for a body that is not JSON.
 */
export async function getBillingHistory(
  from: string,
  to: string,
  limit = 100,
  period: HistoryPeriod = 'day',
): Promise<BillingHistory | null> {
  try {
    const token = await getAccessToken();
    if (!token) return null;
    const query =
      `period=${encodeURIComponent(period)}&from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}` +
      `&limit=${String(limit)}&tz=${encodeURIComponent(timeZone())}`;
    const reply = await accountRequest(token, `/api/usage/history?${query}`);
    if (!reply || reply.status !== 200) return null;
    const doc = parseJsonOrUndefined(reply.body);
    if (doc === undefined || doc === null) return null;
    return readBillingHistory(doc);
  } catch (e) {
    warn('usage history failed', e);
    return null;
  }
}

export async function fetchPlan(): Promise<PlanInfo | null> {
  const doc = okObject(await authorizedGet('/api/me/plan'));
  if (!doc) return null;
  const count = Number(firstPresent(doc, ['employee_count', 'employeeCount']) ?? Number.NaN);
  const company = firstPresent(doc, ['company_name', 'companyName']);
  return {
    planCode: textOf(doc, ['plan_code', 'planCode', 'plan'], 'free-plan'),
    planName: textOf(doc, ['plan_name', 'planName', 'plan'], 'Free plan'),
    employeeCount: Number.isFinite(count) ? count : 1,
    companyName: company === undefined ? null : String(company),
  };
}

export async function fetchEmployees(): Promise<EmployeeInfo[] | null> {
  const doc = okObject(await authorizedGet('/api/me/employees'));
  if (!doc || !Array.isArray(doc.employees)) return null;
  return doc.employees.filter(isJsonObject).map((e) => {
    const active = firstPresent(e, ['active', 'is_active']);
    return {
      name: textOf(e, ['name', 'full_name'], ''),
      email: textOf(e, ['email'], ''),
      role: textOf(e, ['role'], 'Member'),
      active: active === undefined ? true : Boolean(active),
    };
  });
}

/** Whether the settings store holds a proxy key; false when it cannot be read. */
function holdsProxyKey(): boolean {
  try {
    return settingsPort().getState().orvaApiKey !== '';
  } catch {
    return false;
  }
}

/**
 * The number of API keys: the key summary's count; where that endpoint
 * gives none, the provider keys on the server plus the proxy key when the
 * settings store holds one; else null.
 */
export async function fetchApiKeyCount(): Promise<number | null> {
  const summary = okObject(await authorizedGet('/api/me/api-keys-summary'));
  if (summary) {
    const count = firstPresent(summary, ['count', 'total', 'active_count']);
    if (isFiniteNumber(count)) return count;
  }
  const keys = okObject(await authorizedGet('/api/me/provider-keys'));
  if (keys && Array.isArray(keys.keys)) return keys.keys.length + (holdsProxyKey() ? 1 : 0);
  return null;
}

/** The zero record of a period: the seven numbers 0, no footprint. */
export function emptyBillingSummary(): PeriodSummary {
  return {
    customerSavingsUsd: 0,
    grossSavingsUsd: 0,
    customerChargeUsd: 0,
    tokensUsed: 0,
    tokensSaved: 0,
    requestCount: 0,
    savingsPct: 0,
  };
}

export function toPeriodSummary(history: BillingHistory | null): PeriodSummary {
  if (!history) return emptyBillingSummary();
  const s = history.summary;
  const period: PeriodSummary = {
    customerSavingsUsd: s.totalCustomerSavingsUsd,
    grossSavingsUsd: s.totalSavingsUsd,
    customerChargeUsd: s.totalSpentUsd,
    tokensUsed: s.totalTokensUsed,
    tokensSaved: s.totalTokensSaved,
    requestCount: s.totalRequests,
    savingsPct: s.totalSavingsPct ?? 0,
  };
  if (s.totalEnergyKwh !== undefined) period.energyKwh = s.totalEnergyKwh;
  if (s.totalCo2Kg !== undefined) period.co2Kg = s.totalCo2Kg;
  if (s.totalWaterLiters !== undefined) period.waterLiters = s.totalWaterLiters;
  if (s.totalGpuHours !== undefined) period.gpuHours = s.totalGpuHours;
  if (s.totalDatacenterAreaM2 !== undefined) period.datacenterAreaM2 = s.totalDatacenterAreaM2;
  return period;
}

/** The last 365 days by month: the dashboard's "total"; null when it could not be read. */
export function getTotalBillingHistory(nowMs = Date.now()): Promise<BillingHistory | null> {
  return getBillingHistory(utcDateDaysAgo(365, nowMs), historyToDate(), 500, 'month');
}

/**
 * Today, this month and the last 365 days ("total"), the 30-day series and
 * this month's first 10 entries, from four histories fetched at once.
 */
export async function fetchDashboardBilling(): Promise<DashboardBilling> {
  const to = historyToDate();
  const now = Date.now();
  const [today, month, total, last30] = await Promise.all([
    getBillingHistory(to, to, 100, 'day'),
    getBillingHistory(monthStartDate(), to, 500, 'day'),
    getTotalBillingHistory(now),
    getBillingHistory(utcDateDaysAgo(30, now), to, 500, 'day'),
  ]);
  const daily30: DailyUsagePoint[] = (last30?.periods ?? []).map((p) => ({
    date: p.date,
    customerChargeUsd: p.customer_charge_usd,
    tokensUsed: p.tokens_used,
    customerSavingsUsd: p.customer_savings_usd,
    requestCount: p.request_count,
  }));
  return {
    today: toPeriodSummary(today),
    month: toPeriodSummary(month),
    total: toPeriodSummary(total),
    daily30,
    recentEntries: (month?.entries ?? []).slice(0, 10),
  };
}

/** The footprint of a number of tokens by the current formulas. */
export async function computeEnvironment(tokens: number): Promise<EnvironmentFootprint> {
  const f = await getFormulas();
  const energyKwh = tokens / f.tokensPerKwh;
  return {
    energyKwh,
    co2Kg: tokens / f.tokensPerKgCo2,
    waterLiters: tokens / f.tokensPerLiterWater,
    gpuHours: tokens / f.tokensPerGpuHour,
    datacenterAreaM2: energyKwh * f.datacenterM2PerKwh,
  };
}

/**
 * Plan, employees, key count and billing fetched at once, and the
 * footprint: the server's figures for the last 365 days when it sent any
 * (a missing one 0), else computed from the tokens used in them.
 */
export async function getDashboardSnapshot(): Promise<DashboardSnapshot> {
  const [plan, employees, apiKeyCount, billing] = await Promise.all([
    fetchPlan(),
    fetchEmployees(),
    fetchApiKeyCount(),
    fetchDashboardBilling(),
  ]);
  const t = billing.total;
  const serverFigures = [t.energyKwh, t.co2Kg, t.waterLiters, t.gpuHours, t.datacenterAreaM2];
  const environment = serverFigures.some((v) => v !== undefined)
    ? {
        energyKwh: t.energyKwh ?? 0,
        co2Kg: t.co2Kg ?? 0,
        waterLiters: t.waterLiters ?? 0,
        gpuHours: t.gpuHours ?? 0,
        datacenterAreaM2: t.datacenterAreaM2 ?? 0,
      }
    : await computeEnvironment(t.tokensUsed);
  return { plan, employees, apiKeyCount, billing, environment, fetchedAtMs: Date.now() };
}

// --- Footprint formulas -----------------------------------------------------

export const DEFAULT_FORMULAS: Readonly<GreenAiFormulas> = Object.freeze({
  compressionRatioDefault: 0.91,
  tokensPerKwh: 1_000_000,
  tokensPerLiterWater: 217_000,
  tokensPerKgCo2: 1_388_889,
  tokensPerTreePerYear: 30_555_555,
  tokensPerServerUnit: 5_000_000_000,
  serversPerFigure: 16,
  tokensPerGpuHour: 714_286,
  datacenterM2PerKwh: 0.00000625,
});

/** The server's key of each formula. */
const FORMULA_KEYS: Readonly<Record<keyof GreenAiFormulas, string>> = {
  compressionRatioDefault: 'compression-ratio-default',
  tokensPerKwh: 'tokens-per-kwh',
  tokensPerLiterWater: 'tokens-per-liter-water',
  tokensPerKgCo2: 'tokens-per-kg-co2',
  tokensPerTreePerYear: 'tokens-per-tree-per-year',
  tokensPerServerUnit: 'tokens-per-server-unit',
  serversPerFigure: 'servers-per-figure',
  tokensPerGpuHour: 'tokens-per-gpu-hour',
  datacenterM2PerKwh: 'datacenter-m2-per-kwh',
};

export const FORMULAS_TTL_MS = 1_800_000;

interface FormulasCache {
  formulas: Readonly<GreenAiFormulas>;
  etag: string | null;
  fetchedAtMs: number;
}

/** The last formulas fetched, for the page's life. */
let formulasCache: FormulasCache | null = null;

/**
 * The formulas of a reply body: its "formulas" member when present, else
 * the body itself; each field the server's value when a finite number above
 * 0, else its default. Null for a body that is not such an object.
 */
export function parseFormulas(body: string): GreenAiFormulas | null {
  const doc = parseJsonOrUndefined(body);
  if (!isJsonObject(doc)) return null;
  const source = 'formulas' in doc ? doc.formulas : doc;
  if (!isJsonObject(source)) return null;
  const formulas = { ...DEFAULT_FORMULAS };
  for (const [field, key] of Object.entries(FORMULA_KEYS) as [keyof GreenAiFormulas, string][]) {
    const v = source[key];
    if (isFiniteNumber(v) && v > 0) formulas[field] = v;
  }
  return formulas;
}

/**
 * The footprint formulas: the cached set while younger than 30 minutes,
 * else revalidated with the account server by entity tag (no sign-in
 * needed). A failure gives the cached set or the defaults; only a fresh
 * set or a 304 renews the cache. Calls in flight are not shared.
 */
export async function getFormulas(): Promise<Readonly<GreenAiFormulas>> {
  const cached = formulasCache;
  if (cached && Date.now() - cached.fetchedAtMs < FORMULAS_TTL_MS) return cached.formulas;
  const fallback = cached?.formulas ?? DEFAULT_FORMULAS;
  let reply: HttpResult;
  try {
    const headers: Record<string, string> = { Accept: 'application/json' };
    if (cached?.etag) headers['If-None-Match'] = cached.etag;
    reply = await invoke('http_request', {
      req: { url: `${getDashboardOrigin()}/api/green-ai/formulas`, method: 'GET', headers, body: null },
    });
  } catch (e) {
    console.warn('[greenAi] fetch error, using cached/fallback:', e);
    return fallback;
  }
  if (reply.status === 304 && cached) {
    formulasCache = { ...cached, fetchedAtMs: Date.now() };
    return cached.formulas;
  }
  if (reply.status !== 200) return fallback;
  const formulas = parseFormulas(reply.body);
  if (!formulas) return fallback;
  const etag = reply.headers.etag ?? reply.headers.ETag ?? null;
  formulasCache = { formulas: Object.freeze(formulas), etag, fetchedAtMs: Date.now() };
  return formulasCache.formulas;
}
