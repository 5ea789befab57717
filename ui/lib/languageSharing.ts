// The interface language across the two windows. The settings store never
// keeps `language` in web storage, so the quick-chat page cannot follow it
// through storage events as it follows the other settings; the main page
// announces it instead through an app event, whenever it changes and
// whenever the quick-chat page asks for it at its start.
import { emit, listen, type UnlistenFn } from './host/events';

export type InterfaceLanguage = 'en' | 'nb';

export const LANGUAGE_EVENT = 'ovd:language';
export const LANGUAGE_REQUEST_EVENT = 'quickchat:language-request';

const isInterfaceLanguage = (v: unknown): v is InterfaceLanguage => v === 'en' || v === 'nb';

/** The part of the settings store the main page announces from. */
export interface LanguageSource {
  current(): InterfaceLanguage;
  /** Calls back with each new language; returns the function that stops. */
  onChange(listener: (language: InterfaceLanguage) => void): () => void;
}

function announce(language: InterfaceLanguage): void {
  void emit(LANGUAGE_EVENT, { language }).catch((e: unknown) => {
    console.warn('[language] announcing the language failed:', e);
  });
}

/**
 * The main page: answers every request of the quick-chat page and announces
 * each change, and announces once now for a quick-chat page that asked
 * before this listener existed. Resolves once the host listens for it.
 */
export async function announceLanguageToQuickChat(source: LanguageSource): Promise<UnlistenFn> {
  const stopRequests = await listen(LANGUAGE_REQUEST_EVENT, () => announce(source.current()));
  const stopChanges = source.onChange(announce);
  announce(source.current());
  return () => {
    stopRequests();
    stopChanges();
  };
}

/**
 * The quick-chat page: applies every language the main page announces and
 * asks for the current one. Payloads other than "en" or "nb" are ignored.
 */
export async function followLanguageOfMainWindow(apply: (language: InterfaceLanguage) => void): Promise<UnlistenFn> {
  const stop = await listen(LANGUAGE_EVENT, (e) => {
    const language = (e.payload as { language?: unknown } | null)?.language;
    if (isInterfaceLanguage(language)) apply(language);
  });
  await emit(LANGUAGE_REQUEST_EVENT, null);
  return stop;
}
