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
