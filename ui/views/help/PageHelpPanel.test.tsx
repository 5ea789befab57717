// @vitest-environment happy-dom
// The page-help drawer: F1, Escape, the backdrop, the focus and the links;
// the entry found again on navigation; a page without an entry. One extra
// entry at "/fixture" names a related route without an entry and an unknown
// icon. (Its place in the frame: shell/pageHelpFrame.test.tsx.)
import { fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Link } from 'react-router-dom';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { PageHelpEntry } from '../../lib/pageHelp';
import { useHelpPanelStore } from '../../store/helpPanelStore';
import { renderAt, resetSettings } from '../../test/view';

const FIXTURE_BLOCK = {
  title: 'Fixture page',
  intro: 'A page of the tests.',
  sections: [{ heading: 'Only', body: 'Text.' }],
  related: ['/chat', '/reports/unlisted'],
};
vi.mock('../../lib/pageHelp/table', async (importOriginal) => {
  const real = await importOriginal<typeof import('../../lib/pageHelp/table')>();
  const fixture = {
    route: '/fixture',
    icon: 'no-such-icon',
    manualGroup: 'support',
    manualOrder: 899,
    en: FIXTURE_BLOCK,
    nb: FIXTURE_BLOCK,
  } as unknown as PageHelpEntry;
  return { ...real, PAGE_HELP: [...real.PAGE_HELP, fixture] };
});

const { PageHelpPanel } = await import('./PageHelpPanel');
const { PageHelpText } = await import('./PageHelpText');

const drawer = () => screen.queryByRole('dialog', { name: /Help for current page|Hjelp for gjeldende side/ });
const openDrawer = () => screen.getByRole('dialog', { name: /Help for current page|Hjelp for gjeldende side/ });
/** Presses F1 on the window; whether the web view's default action was left to run. */
const pressF1 = () => fireEvent.keyDown(window, { key: 'F1' });
const pressEscape = () => fireEvent.keyDown(window, { key: 'Escape' });

const ELSEWHERE = 'elsewhere';

/** The drawer at `path`, beside a link elsewhere on the page to "/lab". */
function renderFrame(path: string) {
  return renderAt(
    path,
    <>
      <Link to="/lab">{ELSEWHERE}</Link>
      <PageHelpPanel />
    </>,
  );
}

beforeEach(() => {
  resetSettings();
  useHelpPanelStore.setState({ isOpen: false });
});

// Whole views rendered and driven through user-event: well under a second
// alone, several seconds on a loaded machine beside a full run.
const RENDERED = { timeout: 30_000 };

describe('opening and closing', RENDERED, () => {
  it('toggles with F1, preventing its default, and once for a held key', () => {
    renderFrame('/chat');
    expect(drawer()).toBeNull();
    expect(pressF1()).toBe(false);
    expect(openDrawer()).toBeInTheDocument();
    expect(fireEvent.keyDown(window, { key: 'F1', repeat: true })).toBe(false);
    expect(openDrawer()).toBeInTheDocument();
    expect(pressF1()).toBe(false);
    expect(drawer()).toBeNull();
  });

  it('moves the focus to the close button, which closes it', async () => {
    renderFrame('/lab');
    pressF1();
    const close = within(openDrawer()).getByRole('button', { name: 'Close help' });
    expect(close).toHaveFocus();
    expect(close).toHaveAttribute('title', 'Close help');
    await userEvent.click(close);
    expect(drawer()).toBeNull();
  });

  it('closes on Escape only while open, and leaves Escape alone when closed', () => {
    renderFrame('/chat');
    expect(pressEscape()).toBe(true);
    pressF1();
    expect(pressEscape()).toBe(false);
    expect(drawer()).toBeNull();
    expect(pressEscape()).toBe(true);
  });

  it('closes on a click on the backdrop, not on one inside the drawer', async () => {
    renderFrame('/chat');
    pressF1();
    await userEvent.click(openDrawer());
    expect(openDrawer()).toBeInTheDocument();
    const backdrop = screen.getByTestId('page-help-backdrop');
    expect(backdrop).toHaveClass('bg-black/20', 'dark:bg-black/40');
    await userEvent.click(backdrop);
    expect(drawer()).toBeNull();
  });

  it('is a modal at the right edge, 420 px wide but at most 90 %, sliding in over 200 ms', () => {
    renderFrame('/chat');
    pressF1();
    const dialog = openDrawer();
    expect(dialog).toHaveAttribute('aria-modal', 'true');
    expect(dialog).toHaveClass('right-0', 'inset-y-0', 'w-[420px]', 'max-w-[90%]', 'duration-200', 'starting:translate-x-full');
  });

  it('is closed again once unmounted (the frame left at a logout), for the next sign-in', () => {
    const view = renderFrame('/chat');
    pressF1();
    view.unmount();
    expect(useHelpPanelStore.getState().isOpen).toBe(false);
  });
});

describe('what it shows', RENDERED, () => {
  it('shows the entry of the page: header, intro, sections, shortcuts and related links in the interface language', () => {
    renderFrame('/chat');
    pressF1();
    const d = within(openDrawer());
    expect(d.getByRole('heading', { level: 2 })).toHaveTextContent('Chat — your main workspace');
    expect(d.getByRole('heading', { level: 2 })).toHaveClass('truncate');
    expect(d.getByText('/chat', { selector: 'p' })).toBeInTheDocument();
    expect(openDrawer().querySelector('[data-icon]')).toHaveAttribute('data-icon', 'message-square');
    expect(d.getAllByRole('heading', { level: 3 }).map((h) => h.textContent)).toHaveLength(6 + 1 + 1);
    expect(d.getByRole('heading', { name: 'Shortcuts' })).toBeInTheDocument();
    expect(d.getAllByRole('term').map((k) => k.textContent)).toEqual(['Ctrl+N', 'Enter', 'Shift+Enter', 'Esc', 'Alt+L', 'F1']);
    expect(d.getByRole('heading', { name: 'See also' })).toBeInTheDocument();
    expect(d.getByText('Press F1 again or Esc to close')).toBeInTheDocument();
    const related = d.getAllByRole('link').slice(0, 3);
    expect(related.map((l) => [l.textContent, l.getAttribute('href')])).toEqual([
      ['Knowledge Base', '/knowledge'],
      ['Balance and buying credits', '/credit-balance'],
      ['Settings', '/settings'],
    ]);
  });

  it('shows the tips box where the entry has tips, and Norwegian texts in Norwegian', () => {
    resetSettings({ language: 'nb' });
    renderFrame('/credit-balance');
    pressF1();
    const d = within(openDrawer());
    expect(d.getByRole('heading', { name: 'Tips' }).closest('section')!.querySelectorAll('li')).toHaveLength(2);
    expect(d.getByRole('heading', { name: 'Se også' })).toBeInTheDocument();
    expect(d.getByText('Trykk F1 igjen eller Esc for å lukke')).toBeInTheDocument();
    const related = d.getAllByRole('link').slice(0, 2);
    expect(related.map((l) => [l.textContent, l.getAttribute('href')])).toEqual([
      ['Dashboard', '/dashboard'],
      ['Profil og konto', '/profile'],
    ]);
    expect(d.getByRole('button', { name: 'Lukk hjelpen' })).toHaveFocus();
  });

  it('closes and navigates through a related link', async () => {
    const view = renderFrame('/chat');
    pressF1();
    await userEvent.click(within(openDrawer()).getByRole('link', { name: 'Knowledge Base' }));
    expect(view.location()).toBe('/knowledge');
    expect(drawer()).toBeNull();
  });

  it('stays open across other navigation and shows the new page, the pattern of a parameter route under its title', () => {
    renderFrame('/settings/providers/anthropic');
    pressF1();
    expect(within(openDrawer()).getByRole('heading', { level: 2 })).toHaveTextContent('Provider detail page');
    expect(within(openDrawer()).getByText('/settings/providers/:slug')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('link', { name: ELSEWHERE }));
    expect(within(openDrawer()).getByRole('heading', { level: 2 })).toHaveTextContent('Orva Lab');
  });

  it('titles a related route without an entry by its path, and draws an unknown icon as information', () => {
    renderFrame('/fixture');
    pressF1();
    const d = within(openDrawer());
    expect(d.getAllByRole('link').slice(0, 2).map((l) => l.textContent)).toEqual([
      'Chat — your main workspace',
      '/reports/unlisted',
    ]);
    expect(openDrawer().querySelector('[data-icon]')!.getAttribute('class')).toContain('lucide-info');
  });

  it.each(['/no-entry', '/Chat', '/'])('on %s, without an entry: the no-help title, the path and links to the help centre', async (path) => {
    const view = renderFrame(path);
    pressF1();
    const d = within(openDrawer());
    expect(d.getByRole('heading', { level: 2 })).toHaveTextContent('No help for this page yet');
    expect(d.getByText(path, { selector: 'p' })).toBeInTheDocument();
    expect(d.getByText(/This version has no help text for this page/)).toBeInTheDocument();
    const links = d.getAllByRole('link', { name: 'Open full help' });
    expect(links).toHaveLength(2);
    await userEvent.click(links[0]!);
    expect(view.location()).toBe('/help');
    expect(drawer()).toBeNull();
  });
});

describe('PageHelpText', () => {
  it('makes paragraphs and bulleted lists, keeping paragraph lines and their leading spaces', () => {
    const { container } = render(
      <PageHelpText body={'A sentence.\n• first item\n  • indented item\nAnother sentence.\n  kept indent'} />,
    );
    const blocks = [...container.firstElementChild!.children];
    expect(blocks.map((b) => b.tagName)).toEqual(['P', 'UL', 'P']);
    expect(blocks[0]!.textContent).toBe('A sentence.');
    expect([...blocks[1]!.querySelectorAll('li')].map((li) => li.textContent)).toEqual(['first item', 'indented item']);
    expect(blocks[1]).toHaveClass('marker:text-orva-accent');
    expect(blocks[2]!.textContent).toBe('Another sentence.\n  kept indent');
    expect(blocks[2]).toHaveClass('whitespace-pre-wrap');
  });
});
