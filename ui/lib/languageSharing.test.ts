// The interface language between the two windows' pages, through the real
// event plug-in of the host: the main page announces, the quick-chat page
// asks at its start and follows.
import { describe, expect, it, vi } from 'vitest';
import { setTransport } from './host/channel';
import { emit } from './host/events';
import { useHostHarness } from './host/testing/harness';
import { announceLanguageToQuickChat, followLanguageOfMainWindow, type InterfaceLanguage } from './languageSharing';

const host = useHostHarness();

/** The main page's language as the store holds it; `change` notifies, `set` does not. */
function mainLanguage(initial: InterfaceLanguage) {
  let language = initial;
  const listeners = new Set<(l: InterfaceLanguage) => void>();
  return {
    current: () => language,
    onChange(listener: (l: InterfaceLanguage) => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    set(l: InterfaceLanguage) {
      language = l;
    },
    change(l: InterfaceLanguage) {
      language = l;
      for (const listener of listeners) listener(l);
    },
  };
}

describe('the language of the quick-chat window', () => {
  it('comes from the main page at the quick-chat start and on every change, until the main page stops', async () => {
    const main = mainLanguage('en');
    setTransport(host.harness);
    const stopAnnouncing = await announceLanguageToQuickChat(main);
    // Changed before the quick-chat page exists: only its request can tell it.
    main.set('nb');

    const applied: InterfaceLanguage[] = [];
    setTransport(host.harness.window('quickchat'));
    const stopFollowing = await followLanguageOfMainWindow((l) => applied.push(l));
    await vi.waitFor(() => expect(applied).toEqual(['nb']));

    main.change('en');
    await vi.waitFor(() => expect(applied).toEqual(['nb', 'en']));

    // Anything but "en" or "nb" is not a language to apply.
    await emit('ovd:language', { language: 'de' });
    await emit('ovd:language', null as unknown as { language: string });
    stopAnnouncing();
    main.change('nb');
    await emit('quickchat:language-request', null);
    await new Promise((r) => setTimeout(r, 50));
    expect(applied).toEqual(['nb', 'en']);
    stopFollowing();
    setTransport(host.harness);
  });
});
