// F1 toggles the page-help drawer, for as long as the caller is mounted: the
// application layout, so the key does nothing on the pages outside it.
import { useEffect } from 'react';
import { useHelpPanelStore } from '../store/helpPanelStore';

export function useHelpHotkey(): void {
  const toggleHelp = useHelpPanelStore((s) => s.toggleHelp);
  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== 'F1') return;
      // The web view's own F1 action never runs; a held key toggles once, not on every repeat.
      e.preventDefault();
      if (!e.repeat) toggleHelp();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [toggleHelp]);
}
