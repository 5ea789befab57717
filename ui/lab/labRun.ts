// A run started from the lab view and held by the lab store, so it outlives
// the view: its lines and outcome reach the store, and Cancel or a logout
// reaches its controller from anywhere.
import type { LabRunOutcome, LabTestDefinition } from '../lib/labTypes';
import { useLabStore } from '../store/labStore';
import { runLabTest } from './runner';

/** Runs the definition as the store's held run; resolves with the outcome (also when the store let the run go). */
export async function startLabRun(def: LabTestDefinition, modelOverride?: string): Promise<LabRunOutcome> {
  const store = useLabStore.getState();
  const controller = store.beginRun(def.id);
  const outcome = await runLabTest(def, {
    signal: controller.signal,
    modelOverride,
    onLog: (line) => useLabStore.getState().appendRunLine(controller, line),
  });
  useLabStore.getState().finishRun(controller, outcome);
  return outcome;
}
