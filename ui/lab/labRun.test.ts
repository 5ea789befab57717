// A run held by the lab store against the stand-in: Cancel from the store
// during a pause ends it at once, and a logout stops its requests.
import { describe, expect, it, vi } from 'vitest';
import { useAccountStandin } from '../test/accountFixture';
import { labPage, PROXY_CHAT, proxyTurn, scriptTurns } from '../test/labPage';

const fx = useAccountStandin();

async function heldRun(action: 'cancelRun' | 'resetForLogout') {
  const page = await labPage(fx);
  const [{ startLabRun }, { useLabStore }] = await Promise.all([import('./labRun'), import('../store/labStore')]);
  await scriptTurns(fx.standin, Array.from({ length: 10 }, () => proxyTurn('ok', { 'X-Orva-Compression-Ratio': '0.5' })));
  const def = page.lab.LAB_TEST_DEFINITIONS.find((d) => d.id === 'compression-savings')!;
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  const running = startLabRun({ ...def, ...def.en, enabled: true });
  // Two turns in, the run is in its pause: act from the store, as a later view or the logout would.
  await vi.waitFor(() => expect(useLabStore.getState().output).toMatch(/\n {3}2 \|/), { timeout: 5000, interval: 20 });
  useLabStore.getState()[action]();
  const outcome = await running;
  vi.useRealTimers();
  return { outcome, store: useLabStore.getState(), requests: await fx.standin.requests(PROXY_CHAT) };
}

describe('a held lab run', () => {
  it('ends at once on Cancel from the store, which keeps the outcome for the view', async () => {
    const { outcome, store, requests } = await heldRun('cancelRun');
    expect(requests).toHaveLength(2);
    expect(outcome.verdict).toBe('Below threshold — late-turn compression 50.0% (need ≥30%)');
    expect(store).toMatchObject({ isRunning: false, outcome, runTestId: 'compression-savings' });
  });

  it('sends no request after a logout and keeps nothing of the run', async () => {
    const { store, requests } = await heldRun('resetForLogout');
    expect(requests).toHaveLength(2);
    expect(store).toMatchObject({ isRunning: false, outcome: null, output: '', runTestId: null });
  });
});
