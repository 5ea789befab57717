// The periods the climate, usage and compliance reports offer, in the selector's order.
import type { ReportPeriod } from '../../lib/reports/period';

export const REPORT_PERIODS: readonly ReportPeriod[] = ['month', 'year', 'total'];
