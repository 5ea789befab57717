// Interface settings. Holds only the interface language for now; the full
// persisted store replaces this file.
import { create } from 'zustand';

export interface SettingsState {
  language: 'en' | 'nb';
  setLanguage: (language: 'en' | 'nb') => void;
}

export const useSettingsStore = create<SettingsState>()((set) => ({
  language: 'en',
  setLanguage: (language) => set({ language }),
}));
