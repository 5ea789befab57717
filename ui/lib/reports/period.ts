// The period that the climate, usage and compliance reports offer.
import type { DashboardSnapshot, PeriodSummary } from '../dashboardTypes';

export type ReportPeriod = 'month' | 'year' | 'total';

/** The snapshot's summary of the period: the month's, else the last 365 days' ("year" and "total" alike). */
export function periodSummary(snapshot: DashboardSnapshot, period: ReportPeriod): PeriodSummary {
  return period === 'month' ? snapshot.billing.month : snapshot.billing.total;
}

/** YYYY-MM-DD of the date's calendar day in the local time zone. */
export function formatLocalDate(d: Date): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${String(d.getFullYear()).padStart(4, '0')}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

