// Timestamps of the log tables, in the interface's locale.
import { formattingLocale } from '../../i18n/locale';

/**
 * The stored ISO time as local date and time: the year in full, two-digit
 * month, day, hour and minute, and seconds when asked. A text that is not a
 * time is shown as stored.
 */
export function formatLogTimestamp(ts: string, language: string, withSeconds = false): string {
  const d = new Date(ts);
  if (Number.isNaN(d.getTime())) return ts;
  return d.toLocaleString(formattingLocale(language), {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    ...(withSeconds ? { second: '2-digit' } : {}),
  });
}
