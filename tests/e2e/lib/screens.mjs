// Screenshots of the program's screens for people to look at: every screen
// and state an issue names, in both languages and, where it matters, both
// themes and the window's default and minimum sizes, under
// build/test/artefacts/screens/ (kept by CI).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { click } from './frame.mjs';
import { waitFor } from './webdriver.mjs';

const root = resolve(new URL('../../..', import.meta.url).pathname);
export const screensDir = process.env.OVD_SCREENS_DIR ?? join(root, 'build/test/artefacts/screens');

/** Saves the session's current window as <name>.png; the path. */
export async function saveScreen(session, name) {
  mkdirSync(screensDir, { recursive: true });
  const file = join(screensDir, `${name}.png`);
  writeFileSync(file, await session.screenshot());
  return file;
}

export const rootClass = (session) => session.execute('return document.documentElement.className');

/** Sets the interface language through the page's own switch (the sign-in view's or the title bar's). */
export async function useLanguage(session, language) {
  const lang = () => session.execute('return document.documentElement.lang');
  const want = language === 'nb' ? 'no' : 'en';
  if ((await lang()) === want) return;
  const onboarding = await session.execute('return !!document.querySelector(\'[data-testid="language-nb"]\')');
  await click(session, onboarding ? `[data-testid="language-${language}"]` : '[data-testid="language-switch"]');
  await waitFor(async () => (await lang()) === want, { what: `the page in ${language}` });
}

/** Sets the theme through the page's own switch. */
export async function useTheme(session, theme) {
  const dark = async () => (await rootClass(session)).split(' ').includes('dark');
  if ((await dark()) === (theme === 'dark')) return;
  await click(session, '[data-testid="theme-switch"]');
  await waitFor(async () => (await dark()) === (theme === 'dark'), { what: `the ${theme} theme` });
}

/**
 * One screenshot per language and theme of what the page shows now, as
 * <name>-<en|nb>-<dark|light>.png; ends in English and dark. `each`, when
 * given, runs in every language and theme before its screenshot (a check of
 * what that screen shows, say), given {language, theme}.
 */
export async function screens(session, name, { themes = ['dark', 'light'], each } = {}) {
  for (const theme of themes) {
    await useTheme(session, theme);
    for (const language of ['en', 'nb']) {
      await useLanguage(session, language);
      if (each) await each({ language, theme });
      await saveScreen(session, `${name}-${language}-${theme}`);
    }
  }
  await useLanguage(session, 'en');
  await useTheme(session, 'dark');
}

/** The main window's default size and its minimum. */
export const SCREEN_SIZES = [
  [1200, 800],
  [900, 600],
];

// Sessions whose main window has had its maximised start and been restored.
const restored = new WeakSet();

/**
 * Gives the main window the size of its page (the window has no frame), out
 * of the maximised state the program starts in, and waits until the page is
 * laid out at that size.
 */
export async function sizeWindow(session, width, height) {
  const maximized = async () => (await session.invoke('plugin:window|is_maximized', { label: 'main' })).value;
  // The window manager maximises a new window a moment after it is mapped:
  // restoring it before then would leave the page maximised after all.
  if (!restored.has(session)) {
    await waitFor(maximized, { what: 'the window maximised at start' });
    restored.add(session);
  }
  if (await maximized()) {
    await session.invoke('plugin:window|toggle_maximize', { label: 'main' });
    await waitFor(async () => !(await maximized()), { what: 'the window restored' });
  }
  await session.invoke('plugin:window|set_size', { label: 'main', width, height });
  await waitFor(async () => (await session.execute('return innerWidth + "x" + innerHeight')) === `${width}x${height}`, {
    what: `the page at ${width} x ${height}`,
  });
}

/**
 * `screens` at the window's minimum and at its default size, as
 * <name>-<width>x<height>-<en|nb>-<dark|light>.png; ends at 1200 x 800 (the
 * window no longer maximised), in English and dark.
 */
export async function screensAtSizes(session, name, options) {
  for (const [width, height] of [...SCREEN_SIZES].reverse()) {
    await sizeWindow(session, width, height);
    await screens(session, `${name}-${width}x${height}`, options);
  }
}
