// @vitest-environment happy-dom
// The root's effects that talk to other parts of the page: the pushes of
// the theme, language and currency, and the quick chat's hand-over.
import { renderHook, act } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../store/settingsStore';
import { resetSettings } from '../test/view';
import { openFromQuickChat } from './quickChatHandOver';
import { startupServices } from './startupServices';
import { usePreferencePushes } from './usePreferencePushes';

beforeEach(() => resetSettings());
afterEach(() => vi.restoreAllMocks());

describe('the preference pushes', () => {
  it('remember the first value seen while connected and push every later change, across a new sign-in', () => {
    const pushed: string[] = [];
    vi.spyOn(startupServices, 'pushTheme').mockImplementation(async (v) => void pushed.push(`theme ${v}`));
    vi.spyOn(startupServices, 'pushLanguage').mockImplementation(async (v) => void pushed.push(`language ${v}`));
    vi.spyOn(startupServices, 'pushCurrency').mockImplementation(async (v) => void pushed.push(`currency ${v}`));
    renderHook(() => usePreferencePushes());
    const s = () => useSettingsStore.getState();
    const steps: [string, () => void, string[]][] = [
      ['a change while signed out', () => s().toggleTheme(), []],
      ['the sign-in: first values only remembered', () => s().setConnectedToOrvaco(true), []],
      ['the profile language', () => s().setLanguage('nb'), ['language nb']],
      ['the same language again', () => s().setLanguage('nb'), []],
      ['theme and currency', () => (s().toggleTheme(), s().setCurrency('nok')), ['theme dark', 'currency nok']],
      ['signed out, then a change', () => (s().setConnectedToOrvaco(false), s().setCurrency('usd')), []],
      ['signed in again', () => s().setConnectedToOrvaco(true), ['currency usd']],
    ];
    for (const [what, step, expected] of steps) {
      pushed.length = 0;
      act(step);
      expect(pushed, what).toEqual(expected);
    }
  });

  it('keep the local value when a push fails', () => {
    vi.spyOn(startupServices, 'pushTheme').mockRejectedValue(new Error('offline'));
    useSettingsStore.getState().setConnectedToOrvaco(true);
    renderHook(() => usePreferencePushes());
    act(() => useSettingsStore.getState().toggleTheme());
    expect(useSettingsStore.getState().theme).toBe('light');
  });
});

describe('the quick chat hand-over', () => {
  it.each([
    ['a conversation', { convId: 'c-7' }, ['c-7']],
    ['an empty id', { convId: '' }, []],
    ['no id', {}, []],
    ['no payload', null, []],
    ['an id that is no text', { convId: 7 }, []],
  ])('%s: opens the chat', (_what, payload, opened) => {
    const open = vi.spyOn(startupServices, 'openConversation');
    const navigate = vi.fn();
    openFromQuickChat(payload, navigate);
    expect(open.mock.calls.map((c) => c[0])).toEqual(opened);
    expect(navigate).toHaveBeenCalledWith('/chat');
  });
});
