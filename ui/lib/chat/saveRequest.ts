// Pure rules of a prompt that asks for its answer to be saved to a path:
// finding the request, the file it targets, the default file name and the
// status line's texts and lifetimes.
import { currentPathPlatform, type PathPlatform } from '../platform';
import { extractLocalPaths, lastPathSegment } from './paths';
import { replacePlaceholder } from './text';

/** A whole word, in any letter case: Norwegian and English verbs of saving, writing, exporting, creating. */
export const SAVE_VERB_PATTERN =
  /(?<![\p{L}\p{N}_])(?:lagre|lag|skriv|save|write|put|legg|eksporter|export|opprett|create)(?![\p{L}\p{N}_])/iu;

export interface SaveRequest {
  /** The cleaned path as typed. */
  path: string;
  /** The verb as typed. */
  verb: string;
}

const MIN_REQUEST_TEXT_LENGTH = 6;

/** A save verb and a path anywhere in the prompt make a request; texts under 6 characters never do. */
export function detectSaveToPathIntent(
  text: string,
  platform: PathPlatform = currentPathPlatform(),
): SaveRequest | null {
  if (text.length < MIN_REQUEST_TEXT_LENGTH) return null;
  const verb = SAVE_VERB_PATTERN.exec(text);
  if (!verb) return null;
  const path = extractLocalPaths(text, platform)[0];
  return path === undefined ? null : { path, verb: verb[0] };
}

const pad = (n: number, width: number): string => String(n).padStart(width, '0');

/** "orva-svar-YYYYMMDD-HHMMSS." + extension, in local time. */
export function defaultReplyFileName(now: Date = new Date(), extension = 'md'): string {
  const date = pad(now.getFullYear(), 4) + pad(now.getMonth() + 1, 2) + pad(now.getDate(), 2);
  const time = pad(now.getHours(), 2) + pad(now.getMinutes(), 2) + pad(now.getSeconds(), 2);
  return `orva-svar-${date}-${time}.${extension}`;
}

/**
 * The file a request writes: a path that ends in a separator, or whose last
 * segment has no ".", is a folder and gets the default file name, joined
 * with "/" when the folder is written with "/" only, else "\".
 */
export function replyTargetPath(path: string, now: Date = new Date()): string {
  if (!/[\\/]$/.test(path) && lastPathSegment(path).includes('.')) return path;
  const separator = path.includes('/') && !path.includes('\\') ? '/' : '\\';
  return path.replace(/[\\/]+$/, '') + separator + defaultReplyFileName(now);
}

/** How long a status stays: the success line 6 s, the error line 12 s, the pending line until replaced. */
export const SAVE_STATUS_OK_MS = 6000;
export const SAVE_STATUS_ERR_MS = 12_000;

export type SaveStatusKey = 'chat.saveResponseSaving' | 'chat.saveResponseOk' | 'chat.saveResponseErr';

export interface SaveStatus {
  state: 'pending' | 'ok' | 'err';
  text: string;
  /** null: shown until replaced or dismissed. */
  lifetimeMs: number | null;
}

/** The status line for a save in progress or done (`value` the target) or failed (`value` the error text). */
export function saveStatus(state: SaveStatus['state'], value: string, t: (key: SaveStatusKey) => string): SaveStatus {
  switch (state) {
    case 'pending':
      return { state, text: replacePlaceholder(t('chat.saveResponseSaving'), '${path}', value), lifetimeMs: null };
    case 'ok':
      return {
        state,
        text: replacePlaceholder(t('chat.saveResponseOk'), '${path}', value),
        lifetimeMs: SAVE_STATUS_OK_MS,
      };
    case 'err':
      return {
        state,
        text: replacePlaceholder(t('chat.saveResponseErr'), '${error}', value),
        lifetimeMs: SAVE_STATUS_ERR_MS,
      };
  }
}
