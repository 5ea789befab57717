// The page at "/chat": the conversation sidebar and, beside it, the
// notices, the savings rows, the message list, the memory chart, the input
// and the budget slider. Files dropped anywhere on the column are attached.
import { Upload } from 'lucide-react';
import { useRef, useState, type DragEvent } from 'react';
import { useBillingSettings } from '../../hooks/useBillingSettings';
import { useTranslation } from '../../i18n/useTranslation';
import type { ChatAttachment } from '../../lib/chat/chatRequest';
import { readAttachments } from './attachments';
import { BudgetSlider } from './BudgetSlider';
import { ChatSidebar } from './ChatSidebar';
import { DirectModeNotice } from './DirectModeNotice';
import { InputBar } from './InputBar';
import { LowBalanceBanner, type LowBalanceLevels } from './LowBalanceBanner';
import { MemorySparkline } from './MemorySparkline';
import { MessageList } from './MessageList';
import { ConversationSavingsBar } from './widgets/ConversationSavingsBar';
import { EnvironmentSavingsBar } from './widgets/EnvironmentSavingsBar';
import { ModelPicker } from '../models/ModelPicker';

const carriesFiles = (e: DragEvent): boolean => Array.from(e.dataTransfer?.types ?? []).includes('Files');

export function ChatView() {
  const { t } = useTranslation();
  const billing = useBillingSettings();
  const lowBalanceLevels: LowBalanceLevels = { warnUsd: billing.lowBalanceWarnUsd, criticalUsd: billing.lowBalanceCriticalUsd };
  const [files, setFiles] = useState<ChatAttachment[]>([]);
  const [dragging, setDragging] = useState(false);
  // Enters and leaves of child elements balance out, so the overlay stays while the pointer moves inside.
  const dragDepth = useRef(0);

  const attachContents = (more: ChatAttachment[]) => setFiles((current) => [...current, ...more]);
  const attachFiles = (picked: File[]) => {
    void readAttachments(picked, t('chat.fileAttached')).then(attachContents);
  };

  return (
    <div className="flex h-full" data-testid="chat-view">
      <ChatSidebar />
      <section
        className="relative flex min-w-0 flex-1 flex-col"
        onDragEnter={(e) => {
          if (!carriesFiles(e)) return;
          e.preventDefault();
          dragDepth.current += 1;
          setDragging(true);
        }}
        onDragOver={(e) => {
          if (carriesFiles(e)) e.preventDefault();
        }}
        onDragLeave={(e) => {
          if (!carriesFiles(e)) return;
          dragDepth.current = Math.max(0, dragDepth.current - 1);
          if (dragDepth.current === 0) setDragging(false);
        }}
        // Ended on the way down: the input row takes its own drops and stops them there.
        onDropCapture={() => {
          dragDepth.current = 0;
          setDragging(false);
        }}
        onDrop={(e) => {
          if (!carriesFiles(e)) return;
          e.preventDefault();
          attachFiles(Array.from(e.dataTransfer.files));
        }}
      >
        <DirectModeNotice />
        <LowBalanceBanner levels={lowBalanceLevels} />
        <div className="flex justify-end px-4 pt-2">
          <ConversationSavingsBar />
        </div>
        <div className="flex items-center justify-between gap-3 border-b border-orva-light-border px-4 py-2 dark:border-orva-dark-border">
          <ModelPicker />
          <EnvironmentSavingsBar />
        </div>
        <MessageList />
        <MemorySparkline />
        <InputBar
          files={files}
          onClearFiles={() => setFiles([])}
          onRemoveFile={(index) => setFiles((current) => current.filter((_, i) => i !== index))}
          onAttachFiles={attachFiles}
          onAttachContents={attachContents}
        />
        <BudgetSlider />
        {dragging && (
          <div
            data-testid="drop-overlay"
            className="pointer-events-none absolute inset-2 z-20 flex flex-col items-center justify-center gap-3 rounded-xl border-2 border-dashed border-orva-accent bg-orva-light-bg/85 text-orva-accent dark:bg-orva-dark-bg/85"
          >
            <Upload size={32} aria-hidden />
            <span className="text-sm font-medium">{t('chat.dropFilesHere')}</span>
          </div>
        )}
      </section>
    </div>
  );
}
