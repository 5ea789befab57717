// The model that answered and, when the proxy routed the turn, why.
import { Route } from 'lucide-react';
import { MARKS } from './marks';

export function RoutedModelLine({ modelUsed, routingReason }: { modelUsed?: string; routingReason?: string }) {
  if (!modelUsed) return null;
  return (
    <div className="flex items-center gap-1.5 text-xs text-orva-light-muted dark:text-orva-dark-muted" data-testid="routed-model">
      <Route size={12} aria-hidden="true" />
      <span className="font-mono">{modelUsed}</span>
      {routingReason && <em>{MARKS.dash + routingReason}</em>}
    </div>
  );
}
