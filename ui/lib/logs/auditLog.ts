// The audit log view's data: the signed-in user's newest 2,000 events, their
// category labels and colours, and the CSV export.
import type { TranslationKey } from '../../i18n/translations';
import { listAuditEvents, type AuditEvent } from '../auditService';
import { buildCsv, quoted } from '../csv';

export const AUDIT_LOG_LIMIT = 2000;

/** The newest 2,000 events of the signed-in user, newest first. */
export function loadAuditLog(): Promise<AuditEvent[]> {
  return listAuditEvents(AUDIT_LOG_LIMIT);
}

/** A colour token of the design; a category without one is shown uncoloured. */
export type AuditCategoryColor = 'accent' | 'success' | 'warning' | 'text' | 'danger';

export const AUDIT_CATEGORY_COLORS: Readonly<Record<string, AuditCategoryColor>> = {
  auth: 'accent',
  export: 'success',
  settings: 'warning',
  data: 'text',
  security: 'danger',
};

export function auditCategoryColor(category: string): AuditCategoryColor | undefined {
  return Object.prototype.hasOwnProperty.call(AUDIT_CATEGORY_COLORS, category) ? AUDIT_CATEGORY_COLORS[category] : undefined;
}

/** The category's label, or the category as stored when the table has none (the lookup answers the key). */
export function auditCategoryLabel(t: (key: TranslationKey) => string, category: string): string {
  // A category without a text of its own comes back as its key: show the raw category then.
  const key = `logs.audit.categories.${category}`;
  const text = t(key as TranslationKey);
  return text === key ? category : text;
}

/** Category and action as stored; the details always quoted, empty when there are none. */
export function buildAuditLogCsv(events: readonly AuditEvent[]): string {
  return buildCsv(
    ['timestamp', 'category', 'action', 'details'],
    events,
    (e) => [e.ts, e.category, e.action, quoted(e.details)],
  );
}
