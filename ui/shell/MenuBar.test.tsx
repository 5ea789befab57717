// @vitest-environment happy-dom
// The menu bar as the user meets it: its five menus with their entries,
// shortcut texts and separators; opening, switching and closing; the Edit
// entries on the focused field; the shortcuts; the About box.
import { act, fireEvent, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderAt, resetSettings } from '../test/view';

const dialog = vi.hoisted(() => ({ message: vi.fn(async () => null) }));
vi.mock('../lib/host/dialog', () => dialog);
const windowOps = vi.hoisted(() => ({ runWindowOperation: vi.fn(async () => undefined) }));
vi.mock('../lib/windowOperation', () => windowOps);

const { MenuBar } = await import('./MenuBar');

/** Each entry as its text and shortcut, separators as "—". */
function entriesOf(menu: HTMLElement): string[] {
  return [...menu.children].map((el) =>
    el.getAttribute('role') === 'separator' ? '—' : [...el.querySelectorAll('span')].map((s) => s.textContent).join(' | '),
  );
}

beforeEach(() => resetSettings());
afterEach(() => vi.clearAllMocks());

describe('the menus', () => {
  it.each([
    ['File', ['New Conversation | Ctrl+N', '—', 'Export Conversation...', '—', 'Exit | Ctrl+Q']],
    [
      'Edit',
      ['Undo | Ctrl+Z', 'Redo | Ctrl+Y', '—', 'Cut | Ctrl+X', 'Copy | Ctrl+C', 'Paste | Ctrl+V', '—', 'Select All | Ctrl+A'],
    ],
    [
      'View',
      [
        'Chat | Ctrl+1',
        'Orva Lab | Ctrl+2',
        'Knowledge Base | Ctrl+3',
        '—',
        'Dashboard',
        'Credit Balance',
        'Green AI',
        'Models',
        '—',
        'Token Analytics | Ctrl+4',
        '—',
        'Reports',
        'Logs',
      ],
    ],
    [
      'Settings',
      ['My profile', 'Appearance', '—', 'Payment method', 'Notifications', 'Providers', '—', 'Become an OrvaCo agent'],
    ],
    ['Help', ['User Manual', 'Keyboard Shortcuts', 'Demo prompts', '—', 'About Orva Vendrel']],
  ])('%s holds its entries in order', async (name, entries) => {
    renderAt('/dashboard', <MenuBar />);
    await userEvent.click(screen.getByRole('menuitem', { name }));
    expect(entriesOf(screen.getByRole('menu', { name }))).toEqual(entries);
  });

  it('opens, switches on hover while open, and closes by click, Escape, a press outside or an entry', async () => {
    const user = userEvent.setup();
    const view = renderAt('/dashboard', <MenuBar />);
    const file = screen.getByRole('menuitem', { name: 'File' });
    await user.hover(screen.getByRole('menuitem', { name: 'Edit' }));
    expect(screen.queryByRole('menu')).toBeNull();
    await user.click(file);
    expect(screen.getByRole('menu', { name: 'File' })).toBeInTheDocument();
    await user.hover(screen.getByRole('menuitem', { name: 'Help' }));
    expect(screen.getByRole('menu', { name: 'Help' })).toBeInTheDocument();
    expect(screen.queryByRole('menu', { name: 'File' })).toBeNull();
    await user.click(screen.getByRole('menuitem', { name: 'Help' }));
    expect(screen.queryByRole('menu')).toBeNull();

    await user.click(file);
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();

    await user.click(file);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole('menu')).toBeNull();

    await user.click(screen.getByRole('menuitem', { name: 'View' }));
    await user.click(within(screen.getByRole('menu', { name: 'View' })).getByRole('menuitem', { name: /Models/ }));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(view.location()).toBe('/settings?tab=models');
  });

  it('shows the agent dashboard entry to approved agents', async () => {
    resetSettings({ agentApplicationStatus: 'approved' });
    renderAt('/dashboard', <MenuBar />);
    await userEvent.click(screen.getByRole('menuitem', { name: 'Settings' }));
    expect(screen.getByRole('menuitem', { name: 'Agent dashboard' })).toBeInTheDocument();
  });

  it('closes the window from Exit', async () => {
    renderAt('/dashboard', <MenuBar />);
    await userEvent.click(screen.getByRole('menuitem', { name: 'File' }));
    await userEvent.click(screen.getByRole('menuitem', { name: /Exit/ }));
    expect(windowOps.runWindowOperation).toHaveBeenCalledWith('close');
  });

  it('shows the About box with the product, the version of the page and the site', async () => {
    resetSettings({ language: 'nb' });
    renderAt('/dashboard', <MenuBar />);
    await userEvent.click(screen.getByRole('menuitem', { name: 'Hjelp' }));
    await userEvent.click(screen.getByRole('menuitem', { name: /Om Orva Vendrel/ }));
    const [text] = dialog.message.mock.calls[0] as unknown as [string];
    expect(text.startsWith('Orva Vendrel v1.53.109\n\n')).toBe(true);
    expect(text).toContain('https://orvaco.test');
    expect(text).not.toMatch(/\{(product|version|tagline|website)\}/);
  });
});

describe('the Edit entries', () => {
  const FIELD = 'field';
  const STATE = 'state';
  function Field() {
    const [value, setValue] = useState('hello world');
    return (
      <>
        <input aria-label={FIELD} value={value} onChange={(e) => setValue(e.target.value)} />
        <output aria-label={STATE}>{value}</output>
      </>
    );
  }

  it('pastes the clipboard over the selection, moves the caret after it and lets React see the change', async () => {
    const user = userEvent.setup();
    vi.spyOn(navigator.clipboard, 'readText').mockResolvedValue('there');
    renderAt('/dashboard', (
      <>
        <MenuBar />
        <Field />
      </>
    ));
    const field = screen.getByLabelText<HTMLInputElement>('field');
    field.focus();
    field.setSelectionRange(6, 11);
    await user.click(screen.getByRole('menuitem', { name: 'Edit' }));
    await user.click(screen.getByRole('menuitem', { name: /Paste/ }));
    await vi.waitFor(() => expect(field.value).toBe('hello there'));
    expect(document.activeElement).toBe(field);
    expect(field.selectionStart).toBe(11);
    // The field's onChange ran: the component's state holds the pasted text.
    expect(screen.getByLabelText('state')).toHaveTextContent('hello there');
  });

  it('falls back to the document commands without a selection or when the clipboard fails', async () => {
    const user = userEvent.setup();
    const exec = vi.fn((_command: string) => true);
    document.execCommand = exec;
    vi.spyOn(navigator.clipboard, 'readText').mockRejectedValue(new Error('denied'));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    renderAt('/dashboard', (
      <>
        <MenuBar />
        <Field />
      </>
    ));
    screen.getByLabelText('field').focus();
    const run = async (entry: RegExp) => {
      await user.click(screen.getByRole('menuitem', { name: 'Edit' }));
      await user.click(screen.getByRole('menuitem', { name: entry }));
    };
    await run(/Copy/);
    await run(/Paste/);
    await run(/Undo/);
    await vi.waitFor(() => expect(exec.mock.calls.map((c) => c[0])).toEqual(['copy', 'paste', 'undo']));
    expect(warn).toHaveBeenCalledWith('[MenuBar] clipboard paste failed, falling back:', expect.any(Error));
  });

  it('selects all of the focused field', async () => {
    const user = userEvent.setup();
    renderAt('/dashboard', (
      <>
        <MenuBar />
        <Field />
      </>
    ));
    const field = screen.getByLabelText<HTMLInputElement>('field');
    field.focus();
    await user.click(screen.getByRole('menuitem', { name: 'Edit' }));
    await user.click(screen.getByRole('menuitem', { name: /Select All/ }));
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 11]);
  });
});

describe('the shortcuts', () => {
  const CHAT_INPUT = 'chat input';
  it('navigate outside text entry only, and only with Ctrl alone', async () => {
    const view = renderAt('/dashboard', (
      <>
        <MenuBar />
        <input aria-label={CHAT_INPUT} />
      </>
    ));
    const key = (init: KeyboardEventInit, target: EventTarget = window) => {
      const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
      act(() => void target.dispatchEvent(e));
      return e.defaultPrevented;
    };
    expect(key({ key: '6', ctrlKey: true })).toBe(true);
    expect(view.location()).toBe('/credit-balance');
    expect(key({ key: '3', ctrlKey: true }, screen.getByLabelText('chat input'))).toBe(false);
    expect(key({ key: '3', ctrlKey: true, shiftKey: true })).toBe(false);
    expect(view.location()).toBe('/credit-balance');
    expect(key({ key: '3', metaKey: true })).toBe(true);
    expect(view.location()).toBe('/knowledge');
    expect(key({ key: 'q', ctrlKey: true })).toBe(true);
    expect(windowOps.runWindowOperation).toHaveBeenCalledWith('close');
  });
});
