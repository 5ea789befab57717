// Opening addresses in the default browser: only safe schemes, OrvaCo's own
// pages with the user's culture and theme, and the pages of the user's web
// account through the site's logout (which is handed the page to return to
// and the desktop user's e-mail). Never fails: a refused address is logged,
// a failed shell open falls back to a window of the web view.
import { languageToCulture } from './accountPreferences';
import { accountAddress, getSiteOrigin } from './accountServer';
import { openWithShell } from './host/shell';
import { settingsPort } from './settingsPort';

export const ALLOWED_URL_SCHEMES: readonly string[] = ['https:', 'http:', 'mailto:'];

/** OrvaCo's web pages, relative to the site origin. */
export const ORVACO_PATHS = {
  billing: '/Customer/Billing',
  profile: '/Customer/Profile',
  register: '/register',
  enterprise: '/enterprise',
  dashboard: '/Customer/Dashboard',
  providerKeys: '/Customer/ProviderKeys',
  proxyKeys: '/Customer/ProxyKeys',
  agentRegister: '/agent/register',
  agentDashboard: '/agent/dashboard',
} as const;

const HAS_SCHEME = /^[a-z][a-z0-9+.-]*:/i;
/** A path segment "register" or "Register", optionally after "Account/", ending at a word boundary. */
const REGISTRATION_PAGE = /(^|\/)(Account\/)?[Rr]egister\b/;

/**
 * An address on the site's host gets `culture` and `theme` (replacing
 * earlier values), and a registration page also `app` "OVD"; addresses on
 * other hosts, and text that does not parse, stay as they are.
 */
export function decorateSiteUrl(address: string): string {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return address;
  }
  if (url.host !== new URL(getSiteOrigin()).host) return address;
  const { language, theme } = settingsPort().getState();
  url.searchParams.set('culture', languageToCulture(language));
  url.searchParams.set('theme', theme);
  if (REGISTRATION_PAGE.test(url.pathname)) url.searchParams.set('app', 'OVD');
  return url.toString();
}

/**
 * Opens an address in the default browser. Without a scheme it is a path on
 * OrvaCo's site. Only https:, http: and mailto: are opened; anything else
 * (a script address, a file address) is refused with a warning.
 */
export async function openExternalUrl(address: string): Promise<void> {
  try {
    const absolute = HAS_SCHEME.test(address) ? address : accountAddress(address);
    let scheme: string | null = null;
    try {
      scheme = new URL(absolute).protocol;
    } catch {
      scheme = null;
    }
    if (scheme === null || !ALLOWED_URL_SCHEMES.includes(scheme)) {
      console.warn('[urls] refusing to open unsafe URL scheme:', address.slice(0, 60));
      return;
    }
    const target = decorateSiteUrl(absolute);
    try {
      await openWithShell(target);
    } catch {
      globalThis.open?.(target, '_blank');
    }
  } catch (e) {
    console.warn('[urls] opening an address failed:', e);
  }
}

/** Opens one of OrvaCo's pages as the desktop's user: through the site's logout, with the page to return to. */
export async function openOrvacoUserLink(path: string): Promise<void> {
  const query = new URLSearchParams([['ReturnUrl', path]]);
  let email = '';
  try {
    email = settingsPort().getState().userEmail;
  } catch {
    // Without the store there is no e-mail to hand over.
  }
  if (email) query.append('ovdUser', email);
  await openExternalUrl(`/Account/Logout?${query.toString()}`);
}
