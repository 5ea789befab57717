// The ESRS E1 compliance export: the climate figures of the dashboard
// snapshot as an XBRL instance (one context, six units, seven facts) or as
// a CSV file of the same seven facts.
//
// The instance carries no schemaRef and four of its element names are not
// in the ESRS taxonomy: it is a tagged data file for reporting tools, not a
// conforming XBRL report.
import { buildConfig } from '../../buildConfig';
import { buildCsv, numberText, plainDecimal, positionalDecimal, quoted } from '../csv';
import { formatLocalDate } from '../dashboardService';
import type { DashboardSnapshot } from '../dashboardTypes';
import { finiteOr0 } from '../numbers';
import { periodSummary, type ReportPeriod } from './period';

export const XBRLI_NAMESPACE = 'http://www.xbrl.org/2003/instance';
export const XBRLDI_NAMESPACE = 'http://xbrl.org/2006/xbrldi';
export const ISO4217_NAMESPACE = 'http://www.xbrl.org/2003/iso4217';
export const UTR_NAMESPACE = 'http://www.xbrl.org/2009/utr';
/** The ESRS Set 1 taxonomy that EFRAG published in 2024 (its namespace carries the date of the standards' text). */
export const ESRS_NAMESPACE = 'https://xbrl.efrag.org/taxonomy/esrs/2023-12-22';

/** The scheme of the entity identifier, from the build configuration. */
export const ENTITY_IDENTIFIER_SCHEME = buildConfig.OVD_ENTITY_IDENTIFIER_SCHEME;

export const COMPLIANCE_CONTEXT_ID = 'C_PERIOD';

export interface ComplianceTotals {
  energyKwh: number;
  co2Kg: number;
  waterLiters: number;
  gpuHours: number;
  datacenterAreaM2: number;
  tokensUsed: number;
  requestCount: number;
}

export interface ComplianceExportInput {
  organisation: string;
  userName: string;
  userEmail: string;
  /** Local calendar dates, YYYY-MM-DD. */
  periodStart: string;
  periodEnd: string;
  totals: ComplianceTotals;
}

/** The period's first and last calendar day (local dates); the end is today. */
export function compliancePeriodRange(period: ReportPeriod, now: Date = new Date()): { start: string; end: string } {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  // Local calendar arithmetic: 29 February a year back rolls over to 1 March,
  // and 365 days are calendar days whatever the clock changes in between.
  const start = period === 'month' ? new Date(y, m, 1) : period === 'year' ? new Date(y - 1, m, d) : new Date(y, m, d - 365);
  return { start: formatLocalDate(start), end: formatLocalDate(now) };
}

/**
 * The export's input for the period: the footprint is the snapshot's
 * whatever the period (the last 365 days, or the server's own totals), the
 * tokens and requests are the month's or the last 365 days'.
 */
export function complianceExportInput(
  snapshot: DashboardSnapshot,
  period: ReportPeriod,
  account: { userName: string; userEmail: string },
  now: Date = new Date(),
): ComplianceExportInput {
  const { start, end } = compliancePeriodRange(period, now);
  const summary = periodSummary(snapshot, period);
  const env = snapshot.environment;
  return {
    organisation: snapshot.plan?.companyName || account.userName || account.userEmail || '',
    userName: account.userName,
    userEmail: account.userEmail,
    periodStart: start,
    periodEnd: end,
    totals: {
      energyKwh: env.energyKwh,
      co2Kg: env.co2Kg,
      waterLiters: env.waterLiters,
      gpuHours: env.gpuHours,
      datacenterAreaM2: env.datacenterAreaM2,
      tokensUsed: finiteOr0(summary.tokensUsed),
      requestCount: finiteOr0(summary.requestCount),
    },
  };
}

/**
 * Not a finite number: "0"; from 1 (absolute) two decimals, from 0.001 six,
 * below that exponential with six decimals ("1.234000e-7", "0.000000e+0").
 */
export function formatXbrlNumber(v: number): string {
  if (!Number.isFinite(v)) return '0';
  const a = Math.abs(v);
  if (a >= 1) return v.toFixed(2);
  if (a >= 0.001) return v.toFixed(6);
  return v.toExponential(6);
}

/** The five XML references, the ampersand first. */
export function escapeXml(t: string): string {
  return t
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&apos;');
}

// Characters XML 1.0 cannot hold, even as references.
const xmlIllegal = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/g;

export interface XbrlFactRow {
  element: string;
  value: string;
  unit: string;
  context: string;
}

interface FactSpec {
  element: string;
  unit: string;
  unitId: string;
}

const UNITS: readonly (readonly [id: string, measure: string])[] = [
  ['U_kWh', 'utr:kWh'],
  ['U_kg', 'utr:kg'],
  ['U_L', 'utr:L'],
  ['U_h', 'utr:h'],
  ['U_m2', 'utr:m2'],
  ['U_pure', 'xbrli:pure'],
];

const FACTS: readonly (readonly [FactSpec, (t: ComplianceTotals) => number, 'measure' | 'count'])[] = [
  [{ element: 'esrs:EnergyConsumption', unit: 'kWh', unitId: 'U_kWh' }, (t) => t.energyKwh, 'measure'],
  [{ element: 'esrs:GrossDirectGHGEmissionsCO2Equivalents', unit: 'kg', unitId: 'U_kg' }, (t) => t.co2Kg, 'measure'],
  [{ element: 'esrs:WaterWithdrawal', unit: 'L', unitId: 'U_L' }, (t) => t.waterLiters, 'measure'],
  [{ element: 'esrs:ComputeGpuHours', unit: 'h', unitId: 'U_h' }, (t) => t.gpuHours, 'measure'],
  [{ element: 'esrs:DatacenterFloorArea', unit: 'm2', unitId: 'U_m2' }, (t) => t.datacenterAreaM2, 'measure'],
  [{ element: 'esrs:TokensConsumed', unit: 'pure', unitId: 'U_pure' }, (t) => t.tokensUsed, 'count'],
  [{ element: 'esrs:AiRequests', unit: 'pure', unitId: 'U_pure' }, (t) => t.requestCount, 'count'],
];

/**
 * A fact's value as the CSV writes it: measures by `formatXbrlNumber`,
 * counts in plain decimal ("0" when not a finite number).
 */
function csvValue(kind: 'measure' | 'count', v: number): string {
  return kind === 'measure' ? formatXbrlNumber(v) : plainDecimal(v);
}

/**
 * The value the instance holds: the same digits written positionally
 * ("6.250000e-6" as "0.000006250000"), since an exponent is outside
 * xs:decimal, on which XBRL's decimal and unit item types are built.
 */
function xmlValue(kind: 'measure' | 'count', v: number): string {
  return positionalDecimal(csvValue(kind, v));
}

/** The organisation, else the user's name, else the e-mail; "" when none is known. */
function organisationText(input: ComplianceExportInput): string {
  return input.organisation || input.userName || input.userEmail || '';
}

/** The instance document (UTF-8, LF line ends, a final LF) and its seven facts as the preview shows them. */
export function buildXbrlInstance(input: ComplianceExportInput): { xml: string; rows: XbrlFactRow[] } {
  const rows = FACTS.map(([spec, value, kind]) => ({
    element: spec.element,
    value: xmlValue(kind, value(input.totals)),
    unit: spec.unit,
    context: COMPLIANCE_CONTEXT_ID,
  }));
  const identifier = escapeXml((organisationText(input) || 'OVD user').replace(xmlIllegal, ''));
  const scheme = escapeXml(ENTITY_IDENTIFIER_SCHEME.replace(xmlIllegal, ''));
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<xbrli:xbrl',
    `    xmlns:xbrli="${XBRLI_NAMESPACE}"`,
    `    xmlns:xbrldi="${XBRLDI_NAMESPACE}"`,
    `    xmlns:iso4217="${ISO4217_NAMESPACE}"`,
    `    xmlns:utr="${UTR_NAMESPACE}"`,
    `    xmlns:esrs="${ESRS_NAMESPACE}">`,
    `  <xbrli:context id="${COMPLIANCE_CONTEXT_ID}">`,
    '    <xbrli:entity>',
    `      <xbrli:identifier scheme="${scheme}">${identifier}</xbrli:identifier>`,
    '    </xbrli:entity>',
    '    <xbrli:period>',
    `      <xbrli:startDate>${escapeXml(input.periodStart)}</xbrli:startDate>`,
    `      <xbrli:endDate>${escapeXml(input.periodEnd)}</xbrli:endDate>`,
    '    </xbrli:period>',
    '  </xbrli:context>',
    ...UNITS.map(([id, measure]) => `  <xbrli:unit id="${id}"><xbrli:measure>${measure}</xbrli:measure></xbrli:unit>`),
    ...FACTS.map(
      ([spec], i) =>
        `    <${spec.element} contextRef="${COMPLIANCE_CONTEXT_ID}" unitRef="${spec.unitId}" decimals="6">${escapeXml(rows[i]!.value)}</${spec.element}>`,
    ),
    '</xbrli:xbrl>',
  ];
  return { xml: `${lines.join('\n')}\n`, rows };
}

/** The header and the seven facts; only the organisation is quoted. */
export function buildComplianceCsv(input: ComplianceExportInput): string {
  const organisation = organisationText(input);
  return buildCsv(
    ['element', 'value', 'unit', 'context_period_start', 'context_period_end', 'organisation'],
    FACTS.map(([spec, value, kind]) => [
      spec.element,
      numberText(csvValue(kind, value(input.totals))),
      spec.unit,
      input.periodStart,
      input.periodEnd,
      quoted(organisation),
    ]),
  );
}
