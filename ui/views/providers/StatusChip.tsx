// A small rounded label in a status colour.
import type { ReactNode } from 'react';
import { TONE_CLASSES, type StatusTone } from './providerStatus';

export function StatusChip({ tone, children, testId }: { tone: StatusTone; children: ReactNode; testId?: string }) {
  return (
    <span
      data-testid={testId}
      className={`inline-flex items-center gap-1 whitespace-nowrap rounded-full border px-2 py-0.5 text-xs ${TONE_CLASSES[tone]}`}
    >
      {children}
    </span>
  );
}
