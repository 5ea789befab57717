// Fixtures of the report and export tests and benchmarks.
import type { DashboardSnapshot, PeriodSummary } from '../lib/dashboardTypes';
import { translate, type TranslationKey } from '../i18n/translations';
import type { ReportContext } from '../lib/reports/pdfKit';
import { currencyFormat } from '../lib/money';

export function periodSummary(over: Partial<PeriodSummary> = {}): PeriodSummary {
  return {
    customerSavingsUsd: 0,
    grossSavingsUsd: 0,
    customerChargeUsd: 0,
    tokensUsed: 0,
    tokensSaved: 0,
    requestCount: 0,
    savingsPct: 0,
    ...over,
  };
}

/** A snapshot whose month and last-365-days figures differ, so a test sees which one a report took. */
export function snapshot(over: Partial<DashboardSnapshot> = {}): DashboardSnapshot {
  return {
    plan: { planCode: 'team', planName: 'Team', employeeCount: 3, companyName: 'Fjordkraft & "Sønner" AS' },
    employees: null,
    apiKeyCount: 1,
    billing: {
      today: periodSummary(),
      month: periodSummary({ tokensUsed: 1_234_567, requestCount: 321, customerChargeUsd: 12.5, customerSavingsUsd: 4.25, savingsPct: 25.4 }),
      total: periodSummary({ tokensUsed: 9_876_543, requestCount: 4_321, customerChargeUsd: 140, customerSavingsUsd: 60, savingsPct: 30 }),
      daily30: [],
      recentEntries: [],
    },
    environment: { energyKwh: 13286, co2Kg: 0.0035, waterLiters: 4.608, gpuHours: 1.4, datacenterAreaM2: 0.00000625 },
    fetchedAtMs: Date.UTC(2026, 11, 14),
    ...over,
  };
}

export function context(language: 'en' | 'nb', over: Partial<ReportContext> = {}) {
  return {
    t: (key: TranslationKey) => translate(language, key),
    language,
    userName: 'Kari Nordmann',
    userEmail: 'kari@example.test',
    now: new Date(2026, 11, 14, 12, 0, 0),
    formatCost: currencyFormat({ currency: 'usd', language, usdToNokRate: 10.5 }).formatCostPrecise,
    ...over,
  };
}
