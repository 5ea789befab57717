// The page's entry. The document holds the splash as its first screen; this
// module sets the stored theme on it and starts loading the page's code with
// the first frame, so the splash is painted while the code loads, instead of
// a blank window until the code has compiled and run. The fonts are served
// with the page.
import '@fontsource/inter/latin-300.css';
import '@fontsource/inter/latin-400.css';
import '@fontsource/inter/latin-500.css';
import '@fontsource/inter/latin-600.css';
import '@fontsource/inter/latin-700.css';
import '@fontsource/jetbrains-mono/latin-400.css';
import '@fontsource/jetbrains-mono/latin-500.css';
import { onNextFrame } from './shell/onNextFrame';
import { readInitialDark } from './shell/storedAppearance';

const container = document.getElementById('root');
if (container) {
  document.documentElement.classList.toggle('dark', readInitialDark());
  onNextFrame(() => {
    import('./shell/mountPage')
      .then(({ mountPage }) => mountPage(container))
      .catch((e: unknown) => console.error('[main] the page could not be loaded:', e));
  });
}
