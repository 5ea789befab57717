// Whether the page-help drawer is open; in memory, closed at start.
import { create } from 'zustand';

export interface HelpPanelState {
  isOpen: boolean;
  openHelp(): void;
  closeHelp(): void;
  toggleHelp(): void;
}

export const useHelpPanelStore = create<HelpPanelState>()((set, get) => ({
  isOpen: false,
  openHelp: () => set({ isOpen: true }),
  closeHelp: () => set({ isOpen: false }),
  toggleHelp: () => set({ isOpen: !get().isOpen }),
}));
