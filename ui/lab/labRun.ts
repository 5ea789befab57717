// A run started from the lab view and held by the lab store, so it outlives
// the view: its lines and outcome reach the store, and Cancel or a logout
// reaches its controller from anywhere.
import type { LabRunOutcome, LabTestDefinition } from '../lib/labTypes';
import { useLabStore } from '../store/labStore';
import { failureMessage } from './helpers';
import { runLabTest } from './runner';

/**
 * Runs the definition as the store's held run; resolves with the outcome
 * (also when the store let the run go). Should the run itself reject, the
 * outcome is {ok false, the message, 0 ms} and the output `errorPrefix` and
 * the message.
 */
export async function startLabRun(def: LabTestDefinition, modelOverride?: string, errorPrefix = ''): Promise<LabRunOutcome> {
  const controller = useLabStore.getState().beginRun(def.id);
  let outcome: LabRunOutcome;
  let output: string | undefined;
  try {
    outcome = await runLabTest(def, {
      signal: controller.signal,
      modelOverride: modelOverride || undefined,
      onLog: (line) => useLabStore.getState().appendRunLine(controller, line),
      onProgress: (progress) => useLabStore.getState().setRunProgress(controller, progress),
    });
  } catch (e) {
    const message = failureMessage(e);
    outcome = { ok: false, output: message, durationMs: 0 };
    output = errorPrefix + message;
  }
  useLabStore.getState().finishRun(controller, outcome, output);
  return outcome;
}
