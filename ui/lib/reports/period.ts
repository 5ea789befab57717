// The period that the climate, usage and compliance reports offer.
import type { DashboardSnapshot, PeriodSummary } from '../dashboardTypes';

export type ReportPeriod = 'month' | 'year' | 'total';

/** The snapshot's summary of the period: the month's, else the last 365 days' ("year" and "total" alike). */
export function periodSummary(snapshot: DashboardSnapshot, period: ReportPeriod): PeriodSummary {
  return period === 'month' ? snapshot.billing.month : snapshot.billing.total;
}
