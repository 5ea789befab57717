// The lab store's hold on a run: lines and outcome of the held run only,
// Cancel from anywhere, and a logout that aborts the run.
import { describe, expect, it } from 'vitest';
import { useLabStore } from './labStore';

describe('useLabStore', () => {
  it('keeps the held run’s lines and outcome and drops those of a run it let go', () => {
    const store = useLabStore.getState();
    const first = store.beginRun('compression-savings');
    useLabStore.getState().appendRunLine(first, 'a');
    useLabStore.getState().appendRunLine(first, 'b');
    expect(useLabStore.getState()).toMatchObject({ isRunning: true, output: 'a\nb', runTestId: 'compression-savings', outcome: null });
    const second = useLabStore.getState().beginRun('recall-accuracy');
    expect(first.signal.aborted, 'a new run lets the earlier one go').toBe(true);
    useLabStore.getState().appendRunLine(first, 'late line');
    useLabStore.getState().finishRun(first, { ok: true, output: 'stale', durationMs: 1 });
    expect(useLabStore.getState()).toMatchObject({ output: '', outcome: null, isRunning: true });
    const outcome = { ok: false, output: 'x\n\nERROR: boom', durationMs: 5, verdict: 'boom' };
    useLabStore.getState().finishRun(second, outcome);
    expect(useLabStore.getState()).toMatchObject({ isRunning: false, runController: null, outcome, output: outcome.output, runTestId: 'recall-accuracy' });
  });

  it('cancels the held run from anywhere; a logout aborts it and resets everything', () => {
    const controller = useLabStore.getState().beginRun('ab-cost-savings');
    useLabStore.getState().cancelRun();
    expect(controller.signal.aborted).toBe(true);
    const next = useLabStore.getState().beginRun('ab-cost-savings');
    useLabStore.getState().setSelectedTestId('ab-cost-savings');
    useLabStore.getState().resetForLogout();
    expect(next.signal.aborted).toBe(true);
    expect(useLabStore.getState()).toMatchObject({ isRunning: false, selectedTestId: null, output: '', runController: null, runTestId: null, outcome: null });
    useLabStore.getState().appendRunLine(next, 'after logout');
    expect(useLabStore.getState().output).toBe('');
  });

  it.each([
    ['the outcome’s output', 'final log', undefined, 'final log'],
    ['the live log when the outcome’s is empty', '', undefined, 'live line'],
    ['the text given, for a run that failed outright', 'boom', 'Error: boom', 'Error: boom'],
  ])('shows %s once the run ends', (_case, outcomeOutput, given, shown) => {
    const controller = useLabStore.getState().beginRun('token-estimate');
    useLabStore.getState().appendRunLine(controller, 'live line');
    useLabStore.getState().finishRun(controller, { ok: true, output: outcomeOutput, durationMs: 1 }, given);
    expect(useLabStore.getState().output).toBe(shown);
  });
});
