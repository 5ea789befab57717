// A reply's usage details in their fixed order: recall, compression,
// savings, the own-key estimate, the billing mode, the routed model and the
// trust badge. Each widget decides for itself whether it has anything to show.
import type { Message } from '../../../lib/chatTypes';
import { CompressionBadge } from './CompressionBadge';
import { CostComparison } from './CostComparison';
import { OrvaModeBanner } from './OrvaModeBanner';
import { QrnBadge } from './QrnBadge';
import { RecallBadge } from './RecallBadge';
import { RoutedModelLine } from './RoutedModelLine';
import { SavingsBox } from './SavingsBox';

export function ReplyWidgets({ message: m }: { message: Message }) {
  return (
    <div className="mt-1.5 flex flex-col items-start gap-1.5" data-testid="reply-widgets">
      {!m.firstTurn && <RecallBadge recallCount={m.recallCount} recallKeywords={m.recallKeywords} recallSources={m.recallSources} convId={m.convId} />}
      <CompressionBadge originalTokens={m.originalTokens} compressedTokens={m.compressedTokens} compressionRatio={m.compressionRatio} />
      <SavingsBox {...m} />
      <CostComparison messageId={m.id} />
      <OrvaModeBanner mode={m.mode} firstTurn={m.firstTurn} balanceEstimated={m.balanceEstimated} degradedReason={m.billingDegradedReason} />
      <RoutedModelLine modelUsed={m.modelUsed} routingReason={m.routingReason} />
      <QrnBadge qrnData={m.qrnData} modelUsed={m.modelUsed} recallCount={m.recallCount} recallKeywords={m.recallKeywords} />
    </div>
  );
}
