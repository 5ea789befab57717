// The lab's running flag, selected test and live output, kept in memory
// across page changes so a run goes on, and its log keeps arriving, while
// the user is elsewhere.
import { create } from 'zustand';

export interface LabState {
  isRunning: boolean;
  selectedTestId: string | null;
  output: string;
  setRunning(v: boolean): void;
  setSelectedTestId(id: string | null): void;
  setOutput(text: string): void;
  /** All three back to their initial values. */
  resetForLogout(): void;
}

const initial = { isRunning: false, selectedTestId: null, output: '' } as const;

export const useLabStore = create<LabState>()((set) => ({
  ...initial,
  setRunning: (isRunning) => set({ isRunning }),
  setSelectedTestId: (selectedTestId) => set({ selectedTestId }),
  setOutput: (output) => set({ output }),
  resetForLogout: () => set(initial),
}));
