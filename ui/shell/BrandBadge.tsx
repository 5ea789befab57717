// The brand's initial letter in white on a small accent-coloured square.
import { BRAND_INITIAL } from './brand';

export function BrandBadge({ size = 'small', pulsing = false }: { size?: 'small' | 'large'; pulsing?: boolean }) {
  const box = size === 'large' ? 'h-12 w-12 rounded-xl text-2xl' : 'h-5 w-5 rounded text-xs';
  return (
    <span
      aria-hidden
      className={`inline-flex shrink-0 items-center justify-center bg-orva-accent font-bold text-white ${box} ${pulsing ? 'animate-pulse' : ''}`}
    >
      {BRAND_INITIAL}
    </span>
  );
}
