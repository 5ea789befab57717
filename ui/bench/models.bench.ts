// Benchmark (not a test) of the model lists' work: the displayable list of
// 2,000 models with preferences and entitlement entries, and fetching and
// reading a 2,000-model catalogue against the bare http_request of the same
// body through the headless harness and the stand-in. Prints its own summary
// with the targets; run by scripts/bench (npx vitest run -c bench/vitest.config.ts).
import { afterAll, describe, it } from 'vitest';
import { bigCatalogue } from '../../tests/e2e/lib/catalogue.mjs';
import { Standin } from '../../tests/e2e/lib/standin.mjs';
import type { AllowedModelsResult } from '../lib/allowedModels';
import { displayableModels, type StoreModel } from '../lib/catalogModels';
import type { ModelPreference } from '../lib/modelPreferences';
import { cataloguePage } from '../test/cataloguePage';
import { installMemoryStorage } from '../test/memoryStorage';
import { startTestHost } from '../test/testHost';

const lines: string[] = [];
const MODELS = 2000;

const median = (xs: number[]): number => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m]! : (s[m - 1]! + s[m]!) / 2;
};
const label = (t: string) => t.padEnd(52);

describe('model lists', () => {
  afterAll(() => {
    console.log(['', ...lines].join('\n'));
  });

  it('getDisplayableModels over 2,000 models, preferences and entitlement entries', () => {
    const models: StoreModel[] = bigCatalogue(MODELS).models.map((m) => ({
      id: m.id,
      name: m.display_name,
      provider: m.provider_id.toUpperCase(),
      providerKey: m.provider_id,
      inputPricePer1k: m.input_price_per_1k_usd,
      outputPricePer1k: m.output_price_per_1k_usd,
      available: !m.is_deprecated,
      categories: m.categories,
      tier: m.tier,
      contextWindow: m.max_context_tokens,
    }));
    const now = Date.now();
    const preferences: ModelPreference[] = models
      .filter((_, i) => i % 3 === 0)
      .map((m, i) => ({
        modelId: m.id,
        isFavorite: i % 20 === 0,
        isHidden: i % 25 === 0,
        sortOrder: i % 7 === 0 ? i : null,
        lastUsedUtc: i % 2 === 0 ? new Date(now - i * 60_000).toISOString() : null,
      }));
    const meta = Object.fromEntries(
      models.map((m, i) => [
        m.id,
        { id: m.id, availableForUser: i % 11 !== 0, unavailableReason: i % 11 === 0 ? 'no_provider_key' : null, isDeprecated: false },
      ]),
    );
    const entitlements: AllowedModelsResult = {
      allowedModelIds: models.filter((_, i) => i % 11 !== 0).map((m) => m.id),
      filteredBy: 'credit',
      meta,
    };
    const payment = { apiMode: 'orva-credits' as const, providerKeys: [], creditBalance: 10 };
    const collator = new Intl.Collator('nb-NO');
    for (let i = 0; i < 10; i++) displayableModels(models, preferences, entitlements, payment, collator);
    const times: number[] = [];
    let shown = 0;
    for (let i = 0; i < 51; i++) {
      const t0 = performance.now();
      shown = displayableModels(models, preferences, entitlements, payment, collator).length;
      times.push(performance.now() - t0);
    }
    lines.push(`${label(`getDisplayableModels, ${MODELS} models (${shown} shown)`)} ${median(times).toFixed(2).padStart(8)} ms  (target <= 10.00)`);
  });

  it('fetching and reading a 2,000-model catalogue against the bare http_request of it', async () => {
    const standin = await Standin.start();
    const host = await startTestHost({ env: standin.env() });
    try {
      installMemoryStorage();
      const page = await cataloguePage(host);
      await standin.seed({ catalogue: { bootstrap: bigCatalogue(MODELS) } });
      const url = page.catalog.bootstrapUrl(page.store.getState().authUrl);
      const bare = () =>
        page.commands.invoke('http_request', { req: { url, method: 'GET', headers: { Accept: 'application/json' }, body: null } });
      const bytes = (await bare()).body.length;
      for (let i = 0; i < 5; i++) {
        await bare();
        await page.catalog.refresh();
      }
      const client: number[] = [];
      const floor: number[] = [];
      for (let i = 0; i < 31; i++) {
        let t0 = performance.now();
        await bare();
        floor.push(performance.now() - t0);
        t0 = performance.now();
        const doc = await page.catalog.refresh();
        client.push(performance.now() - t0);
        if (doc?.models.length !== MODELS) throw new Error('the catalogue did not arrive whole');
      }
      const ratio = median(client) / median(floor);
      lines.push(`${label(`bare http_request of the catalogue (${(bytes / 1024).toFixed(0)} KiB)`)} ${median(floor).toFixed(2).padStart(8)} ms`);
      lines.push(`${label('catalogue refresh: fetch and read')} ${median(client).toFixed(2).padStart(8)} ms  (ratio ${ratio.toFixed(2)}, target <= 1.30)`);
    } finally {
      await host.stop();
      await standin.stop();
    }
  });
});
