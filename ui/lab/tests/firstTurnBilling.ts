// first-turn-billing: one fresh turn; the billing headers must arrive from
// the first message with the agreed 60/40 split of the gross savings and a
// request id to audit the charge by.
import type { LabTestMeta, LabTestRunner } from '../../lib/labTypes';
import { pickTestModel, resolveOrvaCreds, sendTurn } from '../helpers';

export const meta: LabTestMeta = {
  id: 'first-turn-billing',
  name: 'First-turn billing integrity',
  nameNb: 'Førsteturs-billing-integritet',
  summary: 'One fresh turn; the billing headers must arrive at once with a clean 60/40 split.',
  summaryNb: 'Én fersk tur; billing-headerne må komme med en gang med ren 60/40-splitt.',
  icon: 'target',
  sortOrder: 250,
  durationEstimate: '~5s',
  hitsLiveApi: true,
  estimatedCostUsd: 0.001,
};

export const BILLING_SPLIT_TOLERANCE_PP = 5;
export const EXPECTED_CUSTOMER_SHARE_PCT = 60;
export const CUSTOMER_SHARE_MIN = (EXPECTED_CUSTOMER_SHARE_PCT - BILLING_SPLIT_TOLERANCE_PP) / 100;
export const CUSTOMER_SHARE_MAX = (EXPECTED_CUSTOMER_SHARE_PCT + BILLING_SPLIT_TOLERANCE_PP) / 100;
const DRIFT_TOLERANCE_USD = 0.0001;

export const run: LabTestRunner = async (ctx) => {
  const { baseURL, apiKey } = await resolveOrvaCreds();
  const model = await pickTestModel(ctx.modelOverride);
  ctx.log(`Endpoint: ${baseURL}`);
  ctx.log(`Model:    ${model}`);
  ctx.log('');
  ctx.log('Sending one fresh chat turn...');
  ctx.progress(1, 1);
  const r = await sendTurn(
    baseURL,
    apiKey,
    [
      { role: 'system', content: 'You are a brief assistant.' },
      { role: 'user', content: 'Reply with just "OK" and nothing else.' },
    ],
    model,
    {},
    ctx.signal,
  );
  const o = r.orva;
  const usd = (v: number) => v.toFixed(8);
  const orMissing = (v: string) => v || '(missing)';
  ctx.log(`Reply: ${r.reply.slice(0, 80)}`);
  ctx.log(`Latency: ${r.latencyMs}ms`);
  ctx.log('');
  ctx.log('Billing headers:');
  ctx.log(`  customer_charge_usd:   ${usd(o.customerCharge)}`);
  ctx.log(`  gross_savings_usd:     ${usd(o.grossSavings)}`);
  ctx.log(`  customer_savings_usd:  ${usd(o.customerSavings)}`);
  ctx.log(`  orvaco_profit_usd:     ${usd(o.orvacoProfit)}`);
  ctx.log(`  listprice_usd:         ${usd(o.listpriceUsd)}`);
  ctx.log(`  tier:                  ${orMissing(o.tier)}`);
  ctx.log(`  request_id:            ${orMissing(o.requestId)}`);
  ctx.metric('customerChargeUsd', o.customerCharge, 'USD');
  ctx.metric('grossSavingsUsd', o.grossSavings, 'USD');
  ctx.metric('customerSavingsUsd', o.customerSavings, 'USD');
  ctx.metric('orvacoProfitUsd', o.orvacoProfit, 'USD');
  const issues: string[] = [];
  if (o.customerCharge <= 0 && o.grossSavings <= 0 && o.customerSavings <= 0 && o.orvacoProfit <= 0) {
    issues.push('No billing signal at all — every billing header is zero or missing; the proxy skipped its billing pipeline');
  }
  if (o.grossSavings > 0) {
    const share = o.customerSavings / o.grossSavings;
    ctx.metric('customerShareOfGross', share);
    const sum = o.customerSavings + o.orvacoProfit;
    const drift = Math.abs(sum - o.grossSavings);
    if (drift > DRIFT_TOLERANCE_USD) {
      issues.push(
        `60/40 split drift: customer ${usd(o.customerSavings)} + orvaco ${usd(o.orvacoProfit)} = ${usd(sum)} ≠ gross ${usd(o.grossSavings)} (drift ${usd(drift)})`,
      );
    }
    if (share < CUSTOMER_SHARE_MIN || share > CUSTOMER_SHARE_MAX) {
      issues.push(`Customer share ${(share * 100).toFixed(1)}% outside expected ${EXPECTED_CUSTOMER_SHARE_PCT}% (±${BILLING_SPLIT_TOLERANCE_PP}pp)`);
    }
  }
  if (!o.requestId) issues.push('X-Orva-Request-Id missing — no way to correlate this charge in audit logs');
  ctx.log('');
  const plural = issues.length === 1 ? '' : 's';
  if (issues.length === 0) ctx.log('All billing invariants OK.');
  else {
    ctx.log(`Found ${issues.length} billing issue${plural}:`);
    for (const issue of issues) ctx.log(`  - ${issue}`);
  }
  const ok = issues.length === 0;
  return {
    ok,
    verdict: ok ? 'Billing pipeline fired from turn 1 with a clean 60/40 split' : `${issues.length} billing issue${plural} found — see log`,
    verdictNb: ok
      ? 'Billing-pipelinen fyrte fra tur 1 med ren 60/40-splitt'
      : `${issues.length} billing-problem${issues.length === 1 ? '' : 'er'} funnet — se logg`,
    output: '',
    metrics: [],
  };
};
