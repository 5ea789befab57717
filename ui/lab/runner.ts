// Runs one lab definition by its runner kind, times it, stores it in the
// run history and yields the outcome the lab view shows; builds the context
// through which a built-in test logs, records metrics and chart points and
// learns of cancellation. Also the two runner kinds that need no test
// module: the proxy's health probe and the offline token estimate.
import { formattingLocale } from '../i18n/locale';
import { getAccessToken } from '../lib/authService';
import { isProxyAddress } from '../lib/chatClient';
import { getDb } from '../lib/db';
import { getCurrentUserId } from '../lib/db/currentUser';
import { sql } from '../lib/db/sql';
import { formatInteger } from '../lib/format';
import { invoke } from '../lib/host/commands';
import type { LabRunOptions, LabRunOutcome, LabTestChartPoint, LabTestContext, LabTestDefinition, LabTestMetric } from '../lib/labTypes';
import { settingsPort } from '../lib/settingsPort';
import { getBuiltInTest } from './builtInTests';
import { failureMessage, labAvailableModels, labProxyEndpoint, pad } from './helpers';

/** Runs, stores and yields; never rejects: every failure is an outcome with `ok` false. */
export async function runLabTest(def: LabTestDefinition, options: LabRunOptions = {}): Promise<LabRunOutcome> {
  const started = performance.now();
  const elapsed = () => Math.round(performance.now() - started);
  let outcome: LabRunOutcome;
  try {
    switch (def.runner) {
      case 'in-app':
        outcome = await runInAppTest(def, options);
        break;
      case 'http-probe':
        outcome = await runTrelmHealthCheck();
        break;
      case 'token-estimate':
        outcome = runTokenEstimate();
        break;
      default:
        outcome = { ok: false, output: `Unknown runner: ${def.runner}`, durationMs: 0 };
    }
  } catch (e) {
    outcome = { ok: false, output: failureMessage(e), durationMs: elapsed() };
  }
  if (outcome.durationMs === 0) outcome = { ...outcome, durationMs: elapsed() };
  await saveLabRun(def.id, outcome);
  return outcome;
}

/** Runs the built-in test registered under the definition's id, collecting its log, metrics and chart. */
export async function runInAppTest(def: LabTestDefinition, options: LabRunOptions = {}): Promise<LabRunOutcome> {
  const started = performance.now();
  const test = getBuiltInTest(def.id);
  if (!test) return { ok: false, output: `Built-in test "${def.id}" not registered.`, durationMs: 0 };
  const lines: string[] = [];
  const metrics: LabTestMetric[] = [];
  const chart: LabTestChartPoint[] = [];
  const ctx: LabTestContext = {
    log(line) {
      lines.push(line);
      options.onLog?.(line);
    },
    metric(name, value, unit) {
      metrics.push(unit === undefined ? { name, value } : { name, value, unit });
    },
    chartPoint(series, x, y) {
      chart.push({ series, x, y });
    },
    progress(turn, total) {
      options.onProgress?.({ turn, total });
    },
    signal: options.signal ?? new AbortController().signal,
    modelOverride: options.modelOverride,
  };
  try {
    const result = await test.run(ctx);
    const outcome: LabRunOutcome = {
      ok: result.ok,
      output: lines.join('\n'),
      durationMs: Math.round(performance.now() - started),
      verdict: result.verdict,
      metrics,
      chart,
    };
    if (result.verdictNb !== undefined) outcome.verdictNb = result.verdictNb;
    return outcome;
  } catch (e) {
    const message = failureMessage(e);
    // Shown in the final output only, after an empty line; the live log never sees it.
    lines.push(`\nERROR: ${message}`);
    return { ok: false, output: lines.join('\n'), durationMs: Math.round(performance.now() - started), verdict: message, metrics, chart };
  }
}

/**
 * Stores {ok, durationMs, output} for the signed-in user; a signed-out run is
 * not stored. Every error is swallowed: the outcome reaches the view anyway.
 */
export async function saveLabRun(testId: string, outcome: LabRunOutcome): Promise<void> {
  try {
    const userId = await getCurrentUserId();
    if (!userId) return;
    const resultJson = JSON.stringify({ ok: outcome.ok, durationMs: outcome.durationMs, output: outcome.output });
    const db = await getDb();
    await db.execute(sql`INSERT INTO lab_results (id, test_type, run_at, result_json, user_id)
      VALUES (${crypto.randomUUID()}, ${testId}, ${new Date().toISOString()}, ${resultJson}, ${userId})`);
  } catch {
    // Swallowed on purpose: a lost history row must not hide the result.
  }
}

/**
 * GET "<endpoint>/health", then the endpoint as configured, whatever the
 * first gave. The sign-in token goes only to the configured proxy's host,
 * the one peer the chat client gives it to; elsewhere the probe asks
 * without it. Never rejects.
 */
export async function runTrelmHealthCheck(): Promise<LabRunOutcome> {
  const started = performance.now();
  const endpoint = labProxyEndpoint();
  const addresses = [`${endpoint.endsWith('/') ? endpoint.slice(0, -1) : endpoint}/health`, endpoint];
  let token: string | null = null;
  if (isProxyAddress(endpoint)) {
    try {
      token = await getAccessToken();
    } catch {
      token = null;
    }
  }
  const entries = ['TRELM health-check', `endpoint: ${endpoint}`, `hasToken: ${token ? 'true' : 'false'}`, ''];
  let ok = false;
  for (const address of addresses) {
    const headers: Record<string, string> = { Accept: 'application/json' };
    if (token) headers.Authorization = `Bearer ${token}`;
    const t0 = performance.now();
    try {
      const answer = await invoke('http_request', { req: { url: address, method: 'GET', headers, body: null } });
      const latency = Math.round(performance.now() - t0);
      if (answer.status >= 200 && answer.status <= 399) ok = true;
      entries.push(`GET ${address}`, `  status: ${answer.status}`, `  latency: ${latency}ms`, `  bodyLen: ${answer.body.length}`);
      for (const [name, value] of Object.entries(answer.headers)) {
        if (name.toLowerCase().startsWith('x-orva-')) entries.push(`  ${name}: ${value}`);
      }
    } catch (e) {
      entries.push(`GET ${address}`, `  ERROR: ${failureMessage(e)}`);
    }
    entries.push('');
  }
  return { ok, output: entries.join('\n'), durationMs: Math.round(performance.now() - started) };
}

/** The fixed sample of the estimate, 957 characters. */
export const SAMPLE_PROMPT =
  'You are a senior product engineer. Summarise the following customer-support thread into 5 bullet points, identify the root cause, and suggest a fix. Keep the tone professional and concise. Thread:' +
  '\n\n' +
  'Customer: My API requests are being rate-limited. '.repeat(15) +
  '\n\nThanks.';

/** Tokens ≈ characters ÷ 4 rounded up; compressed = 40 % of them, rounded. */
export function estimateLabTokens(text: string): { tokens: number; compressed: number } {
  const tokens = Math.ceil(text.length / 4);
  return { tokens, compressed: Math.round(0.4 * tokens) };
}

/** The estimate's lines for a prompt, the models offered and the locale of the digit grouping. */
export function tokenEstimateLines(
  prompt: string,
  models: readonly { name: string; inputPricePer1k: number }[],
  locale: string,
): string[] {
  const { tokens, compressed } = estimateLabTokens(prompt);
  const delta = tokens - compressed;
  const n = (v: number) => formatInteger(v, locale);
  const lines = [
    `Token & cost estimate (sample prompt, ${prompt.length} chars)`,
    '',
    `Raw input tokens (approx):       ${n(tokens)}`,
    `After typical 60% compression:   ${n(compressed)}`,
    `Compression delta:               -${n(delta)} tokens (${Math.round((delta / Math.max(tokens, 1)) * 100)}%)`,
    '',
  ];
  if (models.length === 0) {
    lines.push('No models loaded yet — token cost estimate skipped.');
    return lines;
  }
  lines.push('Cost across available models (input only, USD):');
  for (const m of models) {
    const raw = (tokens / 1000) * m.inputPricePer1k;
    const trelm = (compressed / 1000) * m.inputPricePer1k;
    lines.push(`  ${pad(m.name, 28)} raw=$${raw.toFixed(6)}  trelm=$${trelm.toFixed(6)}  saved=$${(raw - trelm).toFixed(6)}`);
  }
  return lines;
}

/** The offline estimate over the sample prompt; nothing leaves the machine, always `ok`. */
export function runTokenEstimate(): LabRunOutcome {
  const started = performance.now();
  const locale = formattingLocale(settingsPort().getState().language);
  const output = tokenEstimateLines(SAMPLE_PROMPT, labAvailableModels(), locale).join('\n');
  return { ok: true, output, durationMs: Math.round(performance.now() - started) };
}

