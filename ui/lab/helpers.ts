// What every built-in lab test shares: the proxy's credentials, one
// non-streamed chat turn through the proxy with the reading of its
// response headers, the choice of the model, fixed-width columns,
// percentages and an abortable pause. Logs with the tag "[helpers]".
import { buildConfig } from '../buildConfig';
import { chatCompletion } from '../lib/chatClient';
import { getCredential } from '../lib/credentials';
import type { ChatTurn, OrvaTurnFields, TurnResult } from '../lib/labTypes';
import { settingsPort } from '../lib/settingsPort';

/** The proxy's address from the settings, else the build's default. */
export function labProxyEndpoint(): string {
  return settingsPort().getState().orvaEndpoint || buildConfig.OVD_DEFAULT_PROXY_URL;
}

/** The proxy's base address and key; fails without a key. */
export async function resolveOrvaCreds(): Promise<{ baseURL: string; apiKey: string }> {
  const baseURL = labProxyEndpoint();
  // The store is empty until it has been filled after a fresh start; the
  // credential store holds the key then. The settings table holds no secrets.
  const apiKey = settingsPort().getState().orvaApiKey || ((await getCredential('ORVA_API_KEY')) ?? '');
  if (!apiKey) throw new Error(`ORVA_API_KEY missing — sign in via ${buildConfig.OVD_SITE_HOST} first.`);
  return { baseURL, apiKey };
}

/** A model the lab may pick from, in the model store's order. */
export interface LabModel {
  id: string;
  name: string;
  provider?: string;
  tier?: string;
  /** US dollars per 1,000 input tokens. */
  inputPricePer1k: number;
}

/**
 * The model lookups the lab asks: the models offered for use and the
 * catalogue's default of a provider. The page's start-up binds them where
 * the model store lives; unbound, there are no models and no default.
 * Contract: neither throws on purpose, but a rejection of the default
 * counts as none.
 */
export interface LabModelSource {
  getAvailableModels(): readonly LabModel[];
  getDefaultModelForProvider(providerId: string): Promise<string | null>;
}

const NO_MODELS: LabModelSource = { getAvailableModels: () => [], getDefaultModelForProvider: async () => null };
let models: LabModelSource = NO_MODELS;

/** Binds the model lookups; null unbinds. A later binding replaces the earlier. */
export function bindLabModelSource(source: LabModelSource | null): void {
  models = source ?? NO_MODELS;
}

export function labAvailableModels(): readonly LabModel[] {
  return models.getAvailableModels();
}

export const FALLBACK_TEST_MODEL = 'gpt-4o-mini';

/** The override trimmed; else the first fast or budget model offered, else the first; else the proxy's catalogue default; else gpt-4o-mini. */
export async function pickTestModel(override?: string): Promise<string> {
  const chosen = override?.trim();
  if (chosen) return chosen;
  const offered = models.getAvailableModels().find((m) => m.tier === 'fast' || m.tier === 'budget') ?? models.getAvailableModels()[0];
  if (offered) return offered.id;
  try {
    const fallback = await models.getDefaultModelForProvider('orva');
    if (fallback) return fallback;
  } catch {
    // None, as the contract says.
  }
  return FALLBACK_TEST_MODEL;
}

/** The value's text padded with spaces to `width` (in front when `right`); never cut. */
export function pad(value: string | number, width: number, right = false): string {
  const text = String(value);
  return right ? text.padStart(width) : text.padEnd(width);
}

/** The ratio as a percentage with `decimals` decimals: 0.3 gives "30.0%". */
export function pct(ratio: number, decimals = 1): string {
  return `${(ratio * 100).toFixed(decimals)}%`;
}

/** Completes after `ms`; fails with "Cancelled" at once or as soon as the signal is set. */
export function sleep(ms: number, signal?: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal?.aborted) {
      reject(new Error('Cancelled'));
      return;
    }
    const onAbort = () => {
      clearTimeout(timer);
      reject(new Error('Cancelled'));
    };
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', onAbort);
      resolve();
    }, ms);
    signal?.addEventListener('abort', onAbort, { once: true });
  });
}

/** The leading base-10 integer, or undefined. */
function leadingInteger(value: string): number | undefined {
  const n = Number.parseInt(value, 10);
  return Number.isFinite(n) ? n : undefined;
}

/** The leading decimal number, or undefined. */
function leadingDecimal(value: string): number | undefined {
  const n = Number.parseFloat(value);
  return Number.isFinite(n) ? n : undefined;
}

/** The first of the names present with a value that is not empty. */
function firstHeader(headers: Record<string, string>, ...names: string[]): string | undefined {
  for (const name of names) {
    const v = headers[name];
    if (v !== undefined && v !== '') return v;
  }
  return undefined;
}

/**
 * The proxy's claims in a turn's headers (lower-case names), each under its
 * first spelling present, else its alternative. The lab's own reader: wider
 * than the chat's usage record, which ignores the memory, bypass and latency
 * headers.
 */
export function readOrvaTurnFields(headers: Record<string, string>): OrvaTurnFields {
  // The first spelling present and not empty is read; a value without a number counts as absent.
  const int = (...names: string[]) => leadingInteger(firstHeader(headers, ...names) ?? '') ?? 0;
  const dec = (...names: string[]) => leadingDecimal(firstHeader(headers, ...names) ?? '') ?? 0;
  const text = (...names: string[]) => firstHeader(headers, ...names) ?? '';
  return {
    originalTokens: int('x-orva-original-tokens', 'x-orva-tokens-original'),
    compressedTokens: int('x-orva-compressed-tokens', 'x-orva-tokens-compressed'),
    tokensSaved: int('x-orva-tokens-saved'),
    compressionRatio: dec('x-orva-compression-ratio'),
    recallCount: int('x-orva-recall-count', 'x-orva-memories-recalled'),
    customerCharge: dec('x-orva-customer-charge-usd', 'x-orva-customer-charge'),
    grossSavings: dec('x-orva-gross-savings-usd', 'x-orva-gross-savings'),
    customerSavings: dec('x-orva-customer-savings-usd', 'x-orva-savings-to-customer'),
    orvacoProfit: dec('x-orva-orvaco-profit-usd', 'x-orva-orvaco-profit'),
    listpriceUsd: dec('x-orva-cost-basis-listprice-usd', 'x-orva-cost-basis-listprice'),
    tier: text('x-orva-tier'),
    requestId: text('x-orva-request-id', 'x-request-id'),
    trelmLatencyMs: int('x-orva-trelm-latency-ms'),
    oracleSize: int('x-orva-trelm-oracle-size'),
    pinnedFacts: int('x-orva-trelm-pinned-facts'),
    memoryKb: int('x-orva-trelm-memory-kb'),
    bypassed: (headers['x-orva-bypassed'] ?? '').toLowerCase() === 'true',
  };
}

/** The text of the first choice's message, or "". */
function replyText(data: unknown): string {
  const choices = (data as { choices?: { message?: { content?: unknown } }[] } | null)?.choices;
  const content = Array.isArray(choices) ? choices[0]?.message?.content : undefined;
  return typeof content === 'string' ? content : '';
}

/**
 * One non-streamed turn through the proxy with the whole history. Fails with
 * "Cancelled" before sending when the signal is set; the signal is not handed
 * on, so a request once sent runs to its answer. A status outside 2xx fails
 * with "HTTP <status>: " and 200 characters of the body's JSON text.
 */
export async function sendTurn(
  baseURL: string,
  apiKey: string,
  messages: readonly ChatTurn[],
  model: string,
  extraHeaders: Record<string, string> = {},
  signal?: AbortSignal,
): Promise<TurnResult> {
  if (signal?.aborted) throw new Error('Cancelled');
  const started = performance.now();
  const answer = await chatCompletion(baseURL, apiKey, messages, model, extraHeaders);
  const latencyMs = Math.round(performance.now() - started);
  if (answer.status < 200 || answer.status > 299) {
    throw new Error(`HTTP ${answer.status}: ${(JSON.stringify(answer.data) ?? '').slice(0, 200)}`);
  }
  const headers: Record<string, string> = {};
  for (const [name, value] of Object.entries(answer.headers)) headers[name.toLowerCase()] = String(value);
  const orva = readOrvaTurnFields(headers);
  if (orva.originalTokens !== 0 && Math.abs(orva.originalTokens - (orva.compressedTokens + orva.tokensSaved)) > 1) {
    console.warn(
      `[helpers] header invariant failed: original=${orva.originalTokens} ≠ compressed=${orva.compressedTokens} + saved=${orva.tokensSaved}`,
    );
  }
  return { reply: replyText(answer.data), headers, latencyMs, status: answer.status, orva };
}

/** A pause between turns: `sleep`, whose "Cancelled" is swallowed so the loop's own check ends the loop. */
export async function pauseBetweenTurns(ms: number, signal: AbortSignal): Promise<void> {
  try {
    await sleep(ms, signal);
  } catch {
    // Cancelled: the caller's loop condition sees the signal.
  }
}

/** The mean of the values, 0 for none. */
export function mean(values: readonly number[]): number {
  return values.length === 0 ? 0 : values.reduce((a, b) => a + b, 0) / values.length;
}

/** A table row: each value right-aligned to its width (values past the widths as they are), separated by " | ". */
export function tableRow(widths: readonly number[], values: readonly (string | number)[]): string {
  return values.map((v, i) => (i < widths.length ? pad(v, widths[i]!, true) : String(v))).join(' | ');
}

/** The message of a caught failure. */
export function failureMessage(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
