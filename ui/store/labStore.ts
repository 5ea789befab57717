// The lab's running flag, selected test and live output, and the run itself
// (its controller, start time and turn, then its outcome), kept in memory
// across page changes so a run goes on while the user is elsewhere, Cancel
// reaches it from any later view, its progress shows in any view opened
// meanwhile, and a finished run shows its result on return.
import { create } from 'zustand';
import type { LabRunOutcome, LabRunProgress } from '../lib/labTypes';

export interface LabState {
  isRunning: boolean;
  selectedTestId: string | null;
  output: string;
  /** The controller of the run in progress; null when none runs. */
  runController: AbortController | null;
  /** The test of the run in progress or of the last outcome. */
  runTestId: string | null;
  /** The last finished run's outcome, until the next run starts. */
  outcome: LabRunOutcome | null;
  /** When the run in progress started (the page's clock, ms); null when none runs. */
  runStartedAt: number | null;
  /** The turn the run in progress is at; null before its first turn and when none runs. */
  runProgress: LabRunProgress | null;
  setRunning(v: boolean): void;
  setSelectedTestId(id: string | null): void;
  setOutput(text: string): void;
  /** Starts holding a new run of `testId`: empty output, no outcome; the caller runs with the controller's signal. */
  beginRun(testId: string): AbortController;
  /** Appends a live line of the held run; a line of a run the store no longer holds is dropped. */
  appendRunLine(controller: AbortController, line: string): void;
  /** Sets the held run's progress; that of a run the store no longer holds is dropped. */
  setRunProgress(controller: AbortController, progress: LabRunProgress): void;
  /**
   * Keeps the outcome of the held run and lets it go; the output becomes
   * `output` when given, else the outcome's (the live log when that is
   * empty). An outcome of a run no longer held is dropped.
   */
  finishRun(controller: AbortController, outcome: LabRunOutcome, output?: string): void;
  /** Sets the held run's signal; the run ends at its next check. */
  cancelRun(): void;
  /** Aborts a held run (no billed request after sign-out), then everything back to its initial value. */
  resetForLogout(): void;
}

const initial = {
  isRunning: false,
  selectedTestId: null,
  output: '',
  runController: null,
  runTestId: null,
  outcome: null,
  runStartedAt: null,
  runProgress: null,
} as const;

export const useLabStore = create<LabState>()((set, get) => ({
  ...initial,
  setRunning: (isRunning) => set({ isRunning }),
  setSelectedTestId: (selectedTestId) => set({ selectedTestId }),
  setOutput: (output) => set({ output }),
  beginRun: (testId) => {
    get().runController?.abort();
    const controller = new AbortController();
    set({ isRunning: true, output: '', runController: controller, runTestId: testId, outcome: null, runStartedAt: Date.now(), runProgress: null });
    return controller;
  },
  appendRunLine: (controller, line) => {
    if (get().runController !== controller) return;
    set((s) => ({ output: s.output ? `${s.output}\n${line}` : line }));
  },
  setRunProgress: (controller, runProgress) => {
    if (get().runController !== controller) return;
    set({ runProgress });
  },
  finishRun: (controller, outcome, output) => {
    if (get().runController !== controller) return;
    set((s) => ({
      isRunning: false,
      runController: null,
      outcome,
      output: output ?? (outcome.output || s.output),
      runStartedAt: null,
      runProgress: null,
    }));
  },
  cancelRun: () => get().runController?.abort(),
  resetForLogout: () => {
    get().runController?.abort();
    set(initial);
  },
}));
