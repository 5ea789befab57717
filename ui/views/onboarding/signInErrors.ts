// What the sign-in view says when the sign-in fails.
import type { TranslationKey } from '../../i18n/translations';

/** The wait's answer when the user cancelled the sign-in. */
export const SIGN_IN_CANCELLED = 'OIDC callback cancelled by user';

/** The failure's message: an Error's, or the text a host command rejected with. */
export function failureMessage(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** The user's cancellation, which is no error. */
export function isSignInCancelled(message: string): boolean {
  return message.includes(SIGN_IN_CANCELLED);
}

/** The text for a failed sign-in, chosen by the failure's message, case-insensitively. */
export function signInErrorKey(message: string): TranslationKey {
  const m = message.toLowerCase();
  if (m.includes('timed out')) return 'onboarding.errorTimeout';
  if (m.includes('state mismatch')) return 'onboarding.errorState';
  if (m.includes('network') || m.includes('fetch') || m.includes('request failed')) return 'onboarding.errorNetwork';
  return 'onboarding.error';
}
