// A prompt's request to save its answer to a path: remembered at the send,
// carried out once the turn's reply is final.
import { confirm } from '../host/dialog';
import { invoke } from '../host/commands';
import { currentPathPlatform } from '../platform';
import { settingsPort } from '../settingsPort';
import { chatText } from './chatText';
import { notAbsolutePathError } from './paths';
import { replyTargetPath, saveStatus, type SaveRequest } from './saveRequest';
import { showSaveStatus } from './saveStatus';
import { replacePlaceholder } from './text';

let remembered: SaveRequest | null = null;

/** The request of the prompt being sent, replacing any earlier one; null leaves none behind. */
export function rememberSaveRequest(request: SaveRequest | null): void {
  remembered = request;
}

// The overwrite question has no entry in the translation table, whose keys
// are fixed; it is kept here in both interface languages.
const OVERWRITE_QUESTION: Readonly<Record<'en' | 'nb', string>> = {
  en: 'The file ${path} already exists. Replace it with the response?',
  nb: 'Filen ${path} finnes allerede. Vil du erstatte den med svaret?',
};

function overwriteQuestion(target: string): string {
  const language = settingsPort().getState().language === 'nb' ? 'nb' : 'en';
  return replacePlaceholder(OVERWRITE_QUESTION[language], '${path}', target);
}

const errorText = (e: unknown): string => (e instanceof Error ? e.message : String(e));

async function targetExists(target: string): Promise<boolean> {
  try {
    return (await invoke('fs_get_info', { path: target })).exists;
  } catch {
    // The write below meets the same refusal and reports it.
    return false;
  }
}

export interface SaveReplyOptions {
  /**
   * The turn ended in an error, a notice, "[Stopped]" or the timeout text:
   * nothing is written and the error line quotes that text.
   */
  notice?: boolean;
}

/**
 * Takes the remembered request (and forgets it) and writes `text` to its
 * target: a folder gets "orva-svar-YYYYMMDD-HHMMSS.md". A target that is
 * not absolute on this system is refused before the host sees it; an
 * existing file is replaced only when the user confirms, and a "no" writes
 * nothing and shows nothing. Never rejects.
 */
export async function saveReplyToRequestedPath(text: string, options: SaveReplyOptions = {}): Promise<void> {
  const request = remembered;
  remembered = null;
  if (!request || text.trim() === '') return;
  if (options.notice) {
    showSaveStatus(saveStatus('err', text, chatText));
    return;
  }
  const target = replyTargetPath(request.path);
  const refusal = notAbsolutePathError(target, currentPathPlatform());
  if (refusal !== null) {
    showSaveStatus(saveStatus('err', refusal, chatText));
    return;
  }
  if (await targetExists(target)) {
    let replace = false;
    try {
      replace = await confirm(overwriteQuestion(target), { kind: 'warning' });
    } catch (e) {
      console.warn('[InputBar] overwrite confirmation failed:', e);
    }
    if (!replace) return;
  }
  showSaveStatus(saveStatus('pending', target, chatText));
  try {
    await invoke('write_text_file_with_dirs', { path: target, contents: text });
    showSaveStatus(saveStatus('ok', target, chatText));
  } catch (e) {
    showSaveStatus(saveStatus('err', errorText(e), chatText));
  }
}
