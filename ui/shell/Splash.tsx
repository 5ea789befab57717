// Shown while the page's start-up runs. Its text is fixed: the interface
// language may not be known yet.
import { BrandBadge } from './BrandBadge';

const SPLASH_TEXT = 'Loading...';

export function Splash() {
  return (
    <div
      data-testid="splash"
      role="status"
      className="flex h-full flex-col items-center justify-center gap-4 bg-orva-light-bg dark:bg-orva-dark-bg"
    >
      <BrandBadge size="large" pulsing />
      <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{SPLASH_TEXT}</p>
    </div>
  );
}
