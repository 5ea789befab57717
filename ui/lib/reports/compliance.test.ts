// The ESRS E1 export: number and text rules, the period, the instance and
// CSV byte for byte, and both files read from outside (xmllint against the
// layout's schema, a strict CSV reader).
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parse } from 'csv-parse/sync';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { runTool, toolOutput } from '../../test/externalTools';
import { snapshot } from '../../test/reportFixtures';
import {
  buildComplianceCsv,
  buildXbrlInstance,
  complianceExportInput,
  compliancePeriodRange,
  ENTITY_IDENTIFIER_SCHEME,
  escapeXml,
  formatXbrlNumber,
  type ComplianceExportInput,
} from './compliance';

// Each file is checked by outside programs (and the first PDF loads the PDF
// writer): on a loaded two-core machine that takes longer than Vitest's 5 s.
vi.setConfig({ testTimeout: 30_000 });

const schema = resolve(dirname(fileURLToPath(import.meta.url)), '../../test/fixtures/xbrl/xbrli.xsd');

const input = (over: Partial<ComplianceExportInput> = {}): ComplianceExportInput => ({
  organisation: 'Fjordkraft & "Sønner" <AS>',
  userName: 'Kari Nordmann',
  userEmail: 'kari@example.test',
  periodStart: '2025-12-14',
  periodEnd: '2026-12-14',
  totals: {
    energyKwh: 13286,
    co2Kg: 0.0035,
    waterLiters: 4.608,
    gpuHours: 1.4,
    datacenterAreaM2: 0.00000625,
    tokensUsed: 9_876_543,
    requestCount: 4321,
  },
  ...over,
});

describe('formatXbrlNumber and escapeXml', () => {
  it.each([
    [13286, '13286.00'],
    [1, '1.00'],
    [-2.5, '-2.50'],
    [0.0035, '0.003500'],
    [0.001, '0.001000'],
    [0.000999, '9.990000e-4'],
    [0.00000625, '6.250000e-6'],
    [0.0000001234, '1.234000e-7'],
    [0, '0.000000e+0'],
    [Number.NaN, '0'],
    [Number.NEGATIVE_INFINITY, '0'],
  ])('formatXbrlNumber(%s) is %s', (v, text) => {
    expect(formatXbrlNumber(v)).toBe(text);
  });

  it.each([
    ['plain text', 'plain text'],
    ['A & B', 'A &amp; B'],
    ['<tag attr="v">', '&lt;tag attr=&quot;v&quot;&gt;'],
    ["O'Neil", 'O&apos;Neil'],
    ['&lt; already', '&amp;lt; already'],
  ])('escapeXml(%j) is %j', (text, escaped) => {
    expect(escapeXml(text)).toBe(escaped);
  });
});

describe('the period', () => {
  const zone = process.env.TZ;
  afterEach(() => {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  });

  // Each date is made after the zone is set, so it is that zone's local time.
  it.each([
    ['Europe/Oslo', [2026, 2, 1, 0, 30], 'month', '2026-03-01', '2026-03-01'],
    ['Asia/Tokyo', [2026, 6, 1, 0, 30], 'month', '2026-07-01', '2026-07-01'],
    ['Europe/Oslo', [2026, 11, 14, 12, 0], 'month', '2026-12-01', '2026-12-14'],
    ['Europe/Oslo', [2024, 1, 29, 12, 0], 'year', '2023-03-01', '2024-02-29'],
    ['Europe/Oslo', [2026, 11, 14, 12, 0], 'year', '2025-12-14', '2026-12-14'],
    ['Europe/Oslo', [2026, 11, 14, 12, 0], 'total', '2025-12-14', '2026-12-14'],
    ['Europe/Oslo', [2024, 11, 14, 12, 0], 'total', '2023-12-15', '2024-12-14'],
    ['Europe/Oslo', [2026, 2, 30, 0, 30], 'total', '2025-03-30', '2026-03-30'],
    ['America/New_York', [2026, 0, 1, 23, 30], 'month', '2026-01-01', '2026-01-01'],
  ] as const)('%s at %j, %s: %s to %s', (tz, [y, m, d, h, min], period, start, end) => {
    process.env.TZ = tz;
    const now = new Date(y, m, d, h, min);
    // The zone took effect: local and UTC calendar days can differ.
    expect(now.getTimezoneOffset()).not.toBe(0);
    expect(compliancePeriodRange(period, now)).toEqual({ start, end });
  });
});

describe('the input from the snapshot', () => {
  const account = { userName: 'Kari Nordmann', userEmail: 'kari@example.test' };
  const now = new Date(2026, 11, 14, 12, 0);

  it('takes the month tokens and requests for "month", the same footprint for every period', () => {
    const s = snapshot();
    const month = complianceExportInput(s, 'month', account, now);
    const year = complianceExportInput(s, 'year', account, now);
    expect(month.totals).toEqual({ ...s.environment, tokensUsed: 1_234_567, requestCount: 321 });
    expect(year.totals).toEqual({ ...s.environment, tokensUsed: 9_876_543, requestCount: 4321 });
    expect(complianceExportInput(s, 'total', account, now).totals).toEqual(year.totals);
    expect(month).toMatchObject({ periodStart: '2026-12-01', periodEnd: '2026-12-14', organisation: s.plan!.companyName });
  });

  it.each([
    ['Acme AS', 'Kari', 'k@x.test', 'Acme AS'],
    [null, 'Kari', 'k@x.test', 'Kari'],
    ['', '', 'k@x.test', 'k@x.test'],
    [null, '', '', ''],
  ])('names the organisation %j, else the user %j, else the e-mail %j: %j', (companyName, userName, userEmail, organisation) => {
    const s = snapshot({ plan: { planCode: 'p', planName: 'P', employeeCount: 1, companyName } });
    expect(complianceExportInput(s, 'year', { userName, userEmail }, now).organisation).toBe(organisation);
    expect(complianceExportInput(snapshot({ plan: null }), 'year', { userName, userEmail }, now).organisation).toBe(
      userName || userEmail,
    );
  });
});

const expectedXml = (identifier: string, values: readonly string[]) =>
  [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<xbrli:xbrl',
    '    xmlns:xbrli="http://www.xbrl.org/2003/instance"',
    '    xmlns:xbrldi="http://xbrl.org/2006/xbrldi"',
    '    xmlns:iso4217="http://www.xbrl.org/2003/iso4217"',
    '    xmlns:utr="http://www.xbrl.org/2009/utr"',
    '    xmlns:esrs="https://xbrl.efrag.org/taxonomy/esrs/2023-12-22">',
    '  <xbrli:context id="C_PERIOD">',
    '    <xbrli:entity>',
    `      <xbrli:identifier scheme="${escapeXml(ENTITY_IDENTIFIER_SCHEME)}">${identifier}</xbrli:identifier>`,
    '    </xbrli:entity>',
    '    <xbrli:period>',
    '      <xbrli:startDate>2025-12-14</xbrli:startDate>',
    '      <xbrli:endDate>2026-12-14</xbrli:endDate>',
    '    </xbrli:period>',
    '  </xbrli:context>',
    '  <xbrli:unit id="U_kWh"><xbrli:measure>utr:kWh</xbrli:measure></xbrli:unit>',
    '  <xbrli:unit id="U_kg"><xbrli:measure>utr:kg</xbrli:measure></xbrli:unit>',
    '  <xbrli:unit id="U_L"><xbrli:measure>utr:L</xbrli:measure></xbrli:unit>',
    '  <xbrli:unit id="U_h"><xbrli:measure>utr:h</xbrli:measure></xbrli:unit>',
    '  <xbrli:unit id="U_m2"><xbrli:measure>utr:m2</xbrli:measure></xbrli:unit>',
    '  <xbrli:unit id="U_pure"><xbrli:measure>xbrli:pure</xbrli:measure></xbrli:unit>',
    `    <esrs:EnergyConsumption contextRef="C_PERIOD" unitRef="U_kWh" decimals="6">${values[0]}</esrs:EnergyConsumption>`,
    `    <esrs:GrossDirectGHGEmissionsCO2Equivalents contextRef="C_PERIOD" unitRef="U_kg" decimals="6">${values[1]}</esrs:GrossDirectGHGEmissionsCO2Equivalents>`,
    `    <esrs:WaterWithdrawal contextRef="C_PERIOD" unitRef="U_L" decimals="6">${values[2]}</esrs:WaterWithdrawal>`,
    `    <esrs:ComputeGpuHours contextRef="C_PERIOD" unitRef="U_h" decimals="6">${values[3]}</esrs:ComputeGpuHours>`,
    `    <esrs:DatacenterFloorArea contextRef="C_PERIOD" unitRef="U_m2" decimals="6">${values[4]}</esrs:DatacenterFloorArea>`,
    `    <esrs:TokensConsumed contextRef="C_PERIOD" unitRef="U_pure" decimals="6">${values[5]}</esrs:TokensConsumed>`,
    `    <esrs:AiRequests contextRef="C_PERIOD" unitRef="U_pure" decimals="6">${values[6]}</esrs:AiRequests>`,
    '</xbrli:xbrl>',
    '',
  ].join('\n');

describe('the XBRL instance', () => {
  it('is the 30 lines of the layout, with the facts in positional decimals', () => {
    const { xml, rows } = buildXbrlInstance(input());
    const values = ['13286.00', '0.003500', '4.61', '1.40', '0.000006250000', '9876543', '4321'];
    expect(xml).toBe(expectedXml('Fjordkraft &amp; &quot;Sønner&quot; &lt;AS&gt;', values));
    expect(xml.split('\n')).toHaveLength(31);
    expect(rows).toEqual(
      [
        ['esrs:EnergyConsumption', 'kWh'],
        ['esrs:GrossDirectGHGEmissionsCO2Equivalents', 'kg'],
        ['esrs:WaterWithdrawal', 'L'],
        ['esrs:ComputeGpuHours', 'h'],
        ['esrs:DatacenterFloorArea', 'm2'],
        ['esrs:TokensConsumed', 'pure'],
        ['esrs:AiRequests', 'pure'],
      ].map(([element, unit], i) => ({ element, value: values[i], unit, context: 'C_PERIOD' })),
    );
  });

  it('writes zero, tiny and non-finite figures without exponent or NaN', () => {
    const totals = { energyKwh: 0, co2Kg: 0.0000001234, waterLiters: Number.NaN, gpuHours: -0.0000005, datacenterAreaM2: 0 };
    const { xml } = buildXbrlInstance(
      input({ totals: { ...totals, tokensUsed: Number.NaN, requestCount: 1e21 } }),
    );
    const values = ['0.000000', '0.0000001234000', '0', '-0.0000005000000', '0.000000', '0', '1000000000000000000000'];
    expect(xml).toBe(expectedXml('Fjordkraft &amp; &quot;Sønner&quot; &lt;AS&gt;', values));
  });

  it.each([
    [{ organisation: 'Org' }, 'Org'],
    [{ organisation: '' }, 'Kari Nordmann'],
    [{ organisation: '', userName: '' }, 'kari@example.test'],
    [{ organisation: '', userName: '', userEmail: '' }, 'OVD user'],
    [{ organisation: 'Tab\there\u0001\u0008\u000b\u001f\ufffe\uffff ok\r\n' }, 'Tab\there ok\r\n'],
  ])('names the entity from %j as %j, without characters XML cannot hold', (over, identifier) => {
    expect(buildXbrlInstance(input(over)).xml).toContain(`">${escapeXml(identifier)}</xbrli:identifier>`);
  });
});

describe('the scheme from the configuration', () => {
  afterEach(() => {
    vi.doUnmock('../../buildConfig');
    vi.resetModules();
  });

  it('is escaped and cleaned like the identifier', async () => {
    const { buildConfig } = await import('../../buildConfig');
    vi.doMock('../../buildConfig', () => ({
      buildConfig: { ...buildConfig, OVD_ENTITY_IDENTIFIER_SCHEME: 'https://x.test/c?a=1&b="2"\u0001' },
    }));
    vi.resetModules();
    const fresh = await import('./compliance');
    expect(fresh.buildXbrlInstance(input()).xml).toContain(
      '<xbrli:identifier scheme="https://x.test/c?a=1&amp;b=&quot;2&quot;">',
    );
  });
});

describe('the CSV', () => {
  it('is the header and seven facts, only the organisation quoted', () => {
    const tail = '2025-12-14,2026-12-14,"Fjordkraft & ""Sønner"" <AS>"';
    expect(buildComplianceCsv(input())).toBe(
      [
        'element,value,unit,context_period_start,context_period_end,organisation',
        `esrs:EnergyConsumption,13286.00,kWh,${tail}`,
        `esrs:GrossDirectGHGEmissionsCO2Equivalents,0.003500,kg,${tail}`,
        `esrs:WaterWithdrawal,4.61,L,${tail}`,
        `esrs:ComputeGpuHours,1.40,h,${tail}`,
        `esrs:DatacenterFloorArea,6.250000e-6,m2,${tail}`,
        `esrs:TokensConsumed,9876543,pure,${tail}`,
        `esrs:AiRequests,4321,pure,${tail}`,
      ].join('\n'),
    );
  });

  it('writes an empty organisation as two quotation marks, and counts that are not numbers as 0', () => {
    const csv = buildComplianceCsv(
      input({ organisation: '', userName: '', userEmail: '', totals: { ...input().totals, requestCount: Number.NaN } }),
    );
    expect(csv.split('\n')[7]).toBe('esrs:AiRequests,0,pure,2025-12-14,2026-12-14,""');
    expect(csv.split('\n')[1]!.endsWith(',""')).toBe(true);
  });
});

describe('the files read from outside', () => {
  let dir: string;
  beforeAll(() => {
    dir = mkdtempSync(join(tmpdir(), 'ovd-compliance-'));
  });
  afterAll(() => rmSync(dir, { recursive: true, force: true }));

  const validate = (name: string, xml: string) => {
    const file = join(dir, name);
    writeFileSync(file, xml);
    return { wellFormed: runTool('xmllint', ['--noout', file]), valid: runTool('xmllint', ['--noout', '--schema', schema, file]), file };
  };

  it('is well-formed and valid against the layout: one context, six units, seven facts, every reference resolved', () => {
    const tiny = { energyKwh: 0, co2Kg: 0.0000001234, waterLiters: Number.NaN, gpuHours: 1e-9, datacenterAreaM2: 0.00000625 };
    for (const [name, doc] of [
      ['plain.xbrl', input()],
      ['tiny.xbrl', input({ totals: { ...tiny, tokensUsed: Number.NaN, requestCount: 0 } })],
      ['unnamed.xbrl', input({ organisation: '\u0001', userName: '', userEmail: '' })],
    ] as const) {
      const { wellFormed, valid, file } = validate(name, buildXbrlInstance(doc).xml);
      expect(wellFormed.status, wellFormed.stderr).toBe(0);
      expect(valid.status, valid.stderr).toBe(0);
      expect(valid.stderr).toContain('validates');
      const count = (path: string) => toolOutput('xmllint', ['--xpath', `count(${path})`, file]).trim();
      expect([count("/*/*[local-name()='context']"), count("/*/*[local-name()='unit']"), count('/*/*[@unitRef]')]).toEqual(['1', '6', '7']);
    }
  });

  it.each([
    ['a fact in exponential form', (xml: string) => xml.replace('0.000006250000', '6.250000e-6')],
    ['a fact of NaN', (xml: string) => xml.replace('>4321<', '>NaN<')],
    ['a unit reference to nothing', (xml: string) => xml.replace('unitRef="U_h"', 'unitRef="U_hours"')],
    ['a fact under a context id that is a unit', (xml: string) => xml.replace('contextRef="C_PERIOD" unitRef="U_L"', 'contextRef="U_L" unitRef="U_L"')],
  ])('the schema rejects %s', (name, spoil) => {
    const { valid } = validate(`${name}.xbrl`, spoil(buildXbrlInstance(input()).xml));
    expect(valid.status).not.toBe(0);
  });

  it('has a CSV of eight records of six fields, without BOM, CR or final LF', () => {
    const csv = buildComplianceCsv(input());
    const file = join(dir, 'compliance.csv');
    writeFileSync(file, csv);
    const records = parse(csv) as string[][];
    expect(records).toHaveLength(8);
    expect(records.every((r) => r.length === 6)).toBe(true);
    expect(records[1]![5]).toBe('Fjordkraft & "Sønner" <AS>');
    const bytes = Buffer.from(csv, 'utf8');
    expect([...bytes.subarray(0, 3)]).not.toEqual([0xef, 0xbb, 0xbf]);
    expect(bytes.includes(0x0d)).toBe(false);
    expect(bytes[bytes.length - 1]).not.toBe(0x0a);
  });
});
