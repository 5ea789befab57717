// What the knowledge view's message area says after an upload or a fetch.
// Kept as a record and turned into text at each render, so it follows a
// change of the interface language.
import type { TranslationKey } from '../../i18n/translations';

/** Why one file of an upload was not added. */
export type UploadFailureReason = 'fileReadError' | 'fileTooLarge' | 'pdfNoText';

export interface UploadFailure {
  /** The file's display name. */
  name: string;
  reason: UploadFailureReason;
}

export type KnowledgeNotice =
  /** An upload with at least one failure. */
  | { kind: 'upload'; succeeded: number; failures: readonly UploadFailure[] }
  /** A fetch that ended with one of the view's own texts. */
  | { kind: 'page'; key: 'fetchError' | 'nonTextualResponse' | 'emptyResponse' | 'contentTruncated' }
  /** A fetch whose host call failed, with the host's text. */
  | { kind: 'fetchFailed'; detail: string };

/**
 * The message area's text, one line each: for an upload `uploadPartial`
 * with the counts (only when a file succeeded), then name + ": " + reason
 * per failed file; for a failed call `fetchError` + ": " + the host's text.
 */
export function noticeText(notice: KnowledgeNotice, t: (key: TranslationKey) => string): string {
  switch (notice.kind) {
    case 'upload': {
      const lines = notice.failures.map((f) => `${f.name}: ${t(`knowledge.${f.reason}`)}`);
      if (notice.succeeded > 0) {
        const summary = t('knowledge.uploadPartial')
          .replace('{ok}', String(notice.succeeded))
          .replace('{fail}', String(notice.failures.length));
        lines.unshift(summary);
      }
      return lines.join('\n');
    }
    case 'page':
      return t(`knowledge.${notice.key}`);
    case 'fetchFailed':
      return `${t('knowledge.fetchError')}: ${notice.detail}`;
  }
}
