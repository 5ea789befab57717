// The dashboard snapshot: OrvaCo's account figures as the dashboard service
// assembles them from the account server (plan, employees, key count, money
// and tokens per period, the 30-day series and the footprint). The reports,
// the compliance export and the dashboards read these records. All money is
// in US dollars.

/** One request in the usage history, normalised from the server's keys. */
export interface UsageEntry {
  timestamp: string;
  provider: string;
  model: string;
  tokens_input_sent: number;
  tokens_output: number;
  tokens_input_saved: number;
  customer_charge_usd: number;
  gross_savings_usd: number;
  customer_savings_usd: number;
  orvaco_profit_usd: number;
  balance_after_usd: number;
}

/** One day or month of the usage history. */
export interface UsagePeriod {
  date: string;
  customer_charge_usd: number;
  gross_savings_usd: number;
  customer_savings_usd: number;
  orvaco_profit_usd: number;
  request_count: number;
  tokens_used: number;
}

/** The server's own consistency checks of a history; each flag only when the server sent it. */
export interface IntegrityFlags {
  sum_drift_usd?: number;
  sum_ok?: boolean;
  tokens_ok?: boolean;
}

/** The totals of one history, the server's or, where it gave none, summed from its periods and entries. */
export interface UsageSummary {
  totalSpentUsd: number;
  totalSavingsUsd: number;
  totalCustomerSavingsUsd: number;
  totalOrvacoProfitUsd: number;
  totalTokensSaved: number;
  totalTokensUsed: number;
  totalRequests: number;
  /** The server's figure, else savings ÷ (savings + spent) as a whole percentage. */
  totalSavingsPct?: number;
  totalEnergyKwh?: number;
  totalCo2Kg?: number;
  totalWaterLiters?: number;
  totalGpuHours?: number;
  totalDatacenterAreaM2?: number;
  integrity?: IntegrityFlags;
}

/** The account server's record of the requests between two dates. */
export interface BillingHistory {
  entries: UsageEntry[];
  /** Absent when the server sent no list of periods. */
  periods?: UsagePeriod[];
  summary: UsageSummary;
}

/** Totals of one period (today, this month, the last 365 days). */
export interface PeriodSummary {
  customerSavingsUsd: number;
  grossSavingsUsd: number;
  customerChargeUsd: number;
  tokensUsed: number;
  tokensSaved: number;
  requestCount: number;
  /** 0 when the server gave none. */
  savingsPct: number;
  energyKwh?: number;
  co2Kg?: number;
  waterLiters?: number;
  gpuHours?: number;
  datacenterAreaM2?: number;
}

/** One day of the 30-day series. */
export interface DailyUsagePoint {
  date: string;
  customerChargeUsd: number;
  tokensUsed: number;
  customerSavingsUsd: number;
  requestCount: number;
}

export interface DashboardBilling {
  today: PeriodSummary;
  month: PeriodSummary;
  /** The last 365 days, not the whole history. */
  total: PeriodSummary;
  /** In the server's order. */
  daily30: DailyUsagePoint[];
  /** Up to 10 entries of this month. */
  recentEntries: UsageEntry[];
}

export interface PlanInfo {
  planCode: string;
  planName: string;
  employeeCount: number;
  companyName: string | null;
}

export interface EmployeeInfo {
  name: string;
  email: string;
  role: string;
  active: boolean;
}

/** The footprint of the tokens used in the last 365 days (or the server's own figures). */
export interface EnvironmentFootprint {
  energyKwh: number;
  co2Kg: number;
  waterLiters: number;
  gpuHours: number;
  datacenterAreaM2: number;
}

export interface DashboardSnapshot {
  plan: PlanInfo | null;
  employees: EmployeeInfo[] | null;
  apiKeyCount: number | null;
  billing: DashboardBilling;
  environment: EnvironmentFootprint;
  /** Milliseconds since the epoch when the snapshot was completed. */
  fetchedAtMs: number;
}

/** The constants that turn token counts into footprint figures; the account server may change them. */
export interface GreenAiFormulas {
  /** The share of the prompt tokens the compression removes. */
  compressionRatioDefault: number;
  tokensPerKwh: number;
  tokensPerLiterWater: number;
  tokensPerKgCo2: number;
  /** Tokens whose CO2 one mature tree absorbs in a year. */
  tokensPerTreePerYear: number;
  /** Tokens per year that one server handles. */
  tokensPerServerUnit: number;
  /** Servers drawn in the servers figure. */
  serversPerFigure: number;
  tokensPerGpuHour: number;
  /** Square metres of data-centre floor per kWh. */
  datacenterM2PerKwh: number;
}
