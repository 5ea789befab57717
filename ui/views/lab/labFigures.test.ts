// The lab view's pure figures: the price texts and fixed-width rows of the
// model override, its order, the chart's rows and colours, the metric
// texts and the run's JSON export.
import { FlaskConical, SlidersHorizontal, Target, Zap } from 'lucide-react';
import { describe, expect, it } from 'vitest';
import type { LabTestDefinition } from '../../lib/labTypes';
import type { StoreModel } from '../../store/modelStore';
import { labTestIcon } from './labIcons';
import {
  chartRows,
  formatLabPrice,
  formatMetricValue,
  formatModelPriceRow,
  labRunExport,
  MODEL_PRICE_HEADING,
  overrideModels,
  seriesColour,
} from './labFigures';

function model(over: Partial<StoreModel>): StoreModel {
  return { id: 'm', name: 'M', provider: 'OpenAI', providerKey: 'openai', inputPricePer1k: 0, outputPricePer1k: 0, available: true, ...over };
}

describe('formatLabPrice', () => {
  it.each([
    [0.00015, '$0.000150'],
    [0.0025, '$0.00250'],
    [0.03, '$0.0300'],
    [0.01, '$0.0100'],
    [0.001, '$0.00100'],
    [0.0009999, '$0.001000'],
    [12.5, '$12.5000'],
    [0, '—'],
    [null, '—'],
    [undefined, '—'],
  ])('%s gives %s', (price, text) => {
    expect(formatLabPrice(price)).toBe(text);
  });
});

describe('formatModelPriceRow', () => {
  it.each([
    [
      'short texts padded to 11, 30, 9, 9',
      model({ provider: 'OpenAI', name: 'GPT-4o mini', inputPricePer1k: 0.00015, outputPricePer1k: 0.0006 }),
      'OpenAI       GPT-4o mini                     $0.000150  $0.000600',
    ],
    [
      'long texts cut to their columns',
      model({ provider: 'Mistral AI Platform', name: 'A model name much longer than thirty characters', inputPricePer1k: 0.03, outputPricePer1k: 0 }),
      'Mistral AI   A model name much longer than     $0.0300          —',
    ],
    ['the id when there is no name', model({ id: 'claude-x', name: '', provider: 'Anthropic', inputPricePer1k: 0.003, outputPricePer1k: 0.015 }),
      'Anthropic    claude-x                         $0.00300    $0.0150'],
  ])('%s', (_case, m, row) => {
    expect(formatModelPriceRow(m)).toBe(row);
    expect(row).toHaveLength(65);
  });

  it('lays the heading row out with the same widths', () => {
    expect(MODEL_PRICE_HEADING).toBe('PROVIDER     MODEL                            INPUT/1K  OUTPUT/1K');
    expect(MODEL_PRICE_HEADING).toHaveLength(65);
  });
});

describe('overrideModels', () => {
  it('orders by provider name, then by name or id, in the locale', () => {
    const models = [
      model({ id: 'o2', provider: 'OpenAI', name: 'b' }),
      model({ id: 'a1', provider: 'Anthropic', name: 'z' }),
      model({ id: 'o1', provider: 'OpenAI', name: 'A' }),
      model({ id: 'ø', provider: 'Ørsted', name: 'x' }),
      model({ id: 'a0', provider: 'Anthropic', name: '' }),
    ];
    expect(overrideModels(models, new Intl.Collator('nb-NO')).map((m) => m.id)).toEqual(['a0', 'a1', 'o1', 'o2', 'ø']);
  });
});

describe('the chart', () => {
  it.each([
    [
      'two series, one row per x; a series missing at an x has no member there',
      [
        { series: 'original', x: 1, y: 10 },
        { series: 'compressed', x: 1, y: 4 },
        { series: 'original', x: 2, y: 20 },
      ],
      [{ x: 1, original: 10, compressed: 4 }, { x: 2, original: 20 }],
      ['original', 'compressed'],
    ],
    [
      'rows sorted by x; a later point of a series at an x replaces the earlier',
      [
        { series: 'recall', x: 3, y: 1 },
        { series: 'recall', x: 1, y: 0 },
        { series: 'recall', x: 3, y: 0 },
      ],
      [{ x: 1, recall: 0 }, { x: 3, recall: 0 }],
      ['recall'],
    ],
    ['no points, no rows', [], [], []],
  ])('%s', (_case, points, rows, series) => {
    expect(chartRows(points)).toEqual({ rows, series });
  });

  it.each([
    ['original', 3, '#f85149'],
    ['compressed', 0, '#3fb950'],
    ['recall', 1, '#00b4d8'],
    ['oracle', 0, '#00b4d8'],
    ['pinned', 1, '#3fb950'],
    ['memoryKb', 2, '#d29922'],
    ['bypassed', 3, '#f85149'],
    ['withTrelm', 4, '#00b4d8'],
    ['constructor', 2, '#d29922'],
  ])('series %s at position %i is drawn %s', (series, position, colour) => {
    expect(seriesColour(series, position)).toBe(colour);
  });
});

describe('texts of a run', () => {
  it.each([
    [1234567, 'tokens', 'en-US', '1,234,567 tokens'],
    [1234567, undefined, 'nb-NO', '1\u00a0234\u00a0567'],
    [0.5, undefined, 'en-US', '0.500000'],
    [0.000064, 'USD', 'en-US', '0.000064 USD'],
    [-12, 'ms', 'en-US', '-12 ms'],
  ])('metric %s %s in %s is %s', (value, unit, locale, text) => {
    expect(formatMetricValue(value, unit, locale)).toBe(text);
  });

  it.each([
    ['flask-conical', FlaskConical],
    ['target', Target],
    ['zap', Zap],
    ['sliders-horizontal', SlidersHorizontal],
    ['rocket', FlaskConical],
    ['constructor', FlaskConical],
  ])('the icon named %s is drawn from the map, the flask for any other name', (name, icon) => {
    expect(labTestIcon(name)).toBe(icon);
  });
});

describe('labRunExport', () => {
  const def: LabTestDefinition = {
    id: 'recall-accuracy',
    sortOrder: 400,
    category: 'accuracy',
    runner: 'in-app',
    durationEstimate: '~60s',
    icon: 'target',
    name: 'Recall-nøyaktighet (ekte)',
    summary: '',
    details: '',
    whatItMeasures: null,
    prerequisites: null,
    enabled: true,
  };
  const now = new Date(Date.UTC(2026, 4, 17, 9, 30, 15, 250));

  it('names the file by id and export time and writes the members in order, two spaces deep', () => {
    const file = labRunExport(
      def,
      {
        ok: true,
        output: 'line 1\nline 2',
        durationMs: 1234,
        verdict: 'OK — 8/8 facts recalled (100.0%)',
        verdictNb: 'OK — 8/8 fakta gjenkalt (100.0%)',
        metrics: [{ name: 'factsPlanted', value: 8 }, { name: 'accuracy', value: 1, unit: '%' }],
        chart: [{ series: 'recall', x: 1, y: 1 }],
      },
      now,
    );
    expect(file.name).toBe(`lab-recall-accuracy-${now.getTime()}.json`);
    expect(file.text).toBe(`{
  "testId": "recall-accuracy",
  "testName": "Recall-nøyaktighet (ekte)",
  "runAt": "2026-05-17T09:30:15.250Z",
  "ok": true,
  "verdict": "OK — 8/8 facts recalled (100.0%)",
  "durationMs": 1234,
  "metrics": [
    {
      "name": "factsPlanted",
      "value": 8,
      "unit": null
    },
    {
      "name": "accuracy",
      "value": 1,
      "unit": "%"
    }
  ],
  "chart": [
    {
      "series": "recall",
      "x": 1,
      "y": 1
    }
  ],
  "output": "line 1\\nline 2"
}`);
  });

  it('writes empty lists and an empty verdict for a run that has none', () => {
    const parsed = JSON.parse(labRunExport(def, { ok: false, output: 'Unknown runner: x', durationMs: 3 }, now).text);
    expect(Object.keys(parsed)).toEqual(['testId', 'testName', 'runAt', 'ok', 'verdict', 'durationMs', 'metrics', 'chart', 'output']);
    expect(parsed).toMatchObject({ ok: false, verdict: '', metrics: [], chart: [], output: 'Unknown runner: x' });
  });
});
