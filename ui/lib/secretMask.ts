// Secrets taken out of the server bodies that the diagnostics show, copy to
// the clipboard and save to disk. Servers spell a member several ways
// ("orvaKey", "orva_key", "OrvaKey"), so the rule goes by what a member's
// name contains, at any depth; and a secret the page holds is found in any
// text, JSON or not, whatever member it sits in.
import { isJsonObject, parseJsonOrUndefined } from './json';
import { secretDisplayForm } from './settingsTypes';
import { settingsPort } from './settingsPort';

/** Member names whose text values are secrets. */
const SECRET_MEMBER = /key|token|secret/i;
/** Secrets of which not one character is shown (a bearer token, a client secret). */
const OPAQUE_MEMBER = /token|secret/i;

/** What shows in place of a token or secret. */
export const HIDDEN_SECRET = '…';

/** The secrets this page holds, to be found and hidden wherever they occur. */
export interface HeldSecrets {
  /** The sign-in token sent with the request: shown as "…". */
  accessToken?: string | null;
  /** The user's proxy key: shown in its display form (first 8 characters and "…"). */
  proxyKey?: string | null;
}

function maskedValue(name: string, value: string): string {
  return OPAQUE_MEMBER.test(name) ? HIDDEN_SECRET : secretDisplayForm(value);
}

/** Every text value of a member named like a secret, at any depth, masked; whether any was. */
function maskMembers(value: unknown): { value: unknown; masked: boolean } {
  if (Array.isArray(value)) {
    let masked = false;
    const out = value.map((v) => {
      const r = maskMembers(v);
      masked ||= r.masked;
      return r.value;
    });
    return { value: out, masked };
  }
  if (!isJsonObject(value)) return { value, masked: false };
  let masked = false;
  const out: Record<string, unknown> = {};
  for (const [name, v] of Object.entries(value)) {
    if (SECRET_MEMBER.test(name) && typeof v === 'string') {
      out[name] = maskedValue(name, v);
      masked = true;
    } else {
      const r = maskMembers(v);
      out[name] = r.value;
      masked ||= r.masked;
    }
  }
  return { value: out, masked };
}

/** Every occurrence of a held secret replaced; the token first, so no part of it survives inside the key's form. */
function hideHeld(text: string, held: HeldSecrets): string {
  let out = text;
  if (held.accessToken) out = out.split(held.accessToken).join(HIDDEN_SECRET);
  if (held.proxyKey) out = out.split(held.proxyKey).join(secretDisplayForm(held.proxyKey));
  return out;
}

/**
 * The body's first `length` characters with every secret masked before the
 * cut: in a JSON body the text values of members named like a key (first 8
 * characters and "…"), a token or a secret ("…"); in any body every
 * occurrence of the held secrets. A JSON body without secret members keeps
 * its own layout.
 */
export function secretSafePreview(body: string, length: number, held: HeldSecrets): string {
  const parsed = parseJsonOrUndefined(body);
  let text = body;
  if (parsed !== undefined) {
    const { value, masked } = maskMembers(parsed);
    if (masked) text = JSON.stringify(value);
  }
  return hideHeld(text, held).slice(0, length);
}

/** The proxy key the settings store holds, or null when it holds none or cannot be read. */
export function storedProxyKey(): string | null {
  try {
    return settingsPort().getState().orvaApiKey || null;
  } catch {
    return null;
  }
}
