// Beside "Running…": the turn the held run is at, out of how many it sends,
// and the time since it started, counted on every second. A test without
// turns (the probe, the estimate) shows the time alone.
import { useEffect, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { replacePlaceholder } from '../../lib/chat/text';
import { formatElapsed } from '../../lib/format';
import { useLabStore } from '../../store/labStore';

/** Between the turn and the time, the same in every language. */
const SEPARATOR = ' · ';

export function LabRunProgress() {
  const { t } = useTranslation();
  const startedAt = useLabStore((s) => s.runStartedAt);
  const progress = useLabStore((s) => s.runProgress);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, []);
  if (startedAt === null) return null;

  const parts: string[] = [];
  if (progress) {
    const turn = replacePlaceholder(t('lab.progressTurn'), '{n}', String(progress.turn));
    parts.push(replacePlaceholder(turn, '{total}', String(progress.total)));
  }
  parts.push(replacePlaceholder(t('lab.elapsed'), '{time}', formatElapsed(now - startedAt)));
  // Not a live region: the time changes every second, and a screen reader would read it out each time.
  return (
    <span data-testid="lab-progress" className="text-sm tabular-nums text-orva-light-muted dark:text-orva-dark-muted">
      {parts.join(SEPARATOR)}
    </span>
  );
}
