// The trust score's colours, levels and wording, and the readable name of
// the model behind an answer.
import type { TranslationKey } from '../../../i18n/translations';

/** The trust colour of a confidence from 0 to 100; badge and panel share it. */
export function qrnScoreColor(confidence: number): string {
  if (confidence >= 90) return '#3fb950';
  if (confidence >= 70) return '#00b4d8';
  if (confidence >= 40) return '#d29922';
  return '#f85149';
}

export function qrnLevelKey(confidence: number): TranslationKey {
  if (confidence >= 90) return 'qrn.verified';
  if (confidence >= 70) return 'qrn.high';
  if (confidence >= 40) return 'qrn.medium';
  return 'qrn.low';
}

export type QrnIcon = 'passed' | 'flagged' | 'failed' | 'neutral';

export function describeQrnCompliance(
  alignment: string,
  sourceCount: number,
  compliance: string | undefined,
): { key: TranslationKey; icon: QrnIcon } {
  if (compliance === 'ok') return { key: 'qrn.complianceOk', icon: 'passed' };
  if (compliance === 'failed') return { key: 'qrn.complianceFailed', icon: 'failed' };
  if (compliance === 'not_applicable') return { key: 'qrn.complianceNotApplicable', icon: 'neutral' };
  if (alignment === 'failed' && sourceCount <= 0) return { key: 'qrn.notEvaluated', icon: 'neutral' };
  if (alignment === 'flagged') return { key: 'qrn.flagged', icon: 'flagged' };
  if (alignment === 'failed') return { key: 'qrn.failed', icon: 'failed' };
  return { key: 'qrn.passed', icon: 'passed' };
}

const PROVIDER_NAMES: Record<string, string> = {
  anthropic: 'Anthropic',
  openai: 'OpenAI',
  google: 'Google',
  mistral: 'Mistral',
  xai: 'xAI',
  deepseek: 'DeepSeek',
  meta: 'Meta',
};

function guessProvider(id: string): string | null {
  const lower = id.toLowerCase();
  if (lower.startsWith('claude-')) return 'anthropic';
  if (lower.startsWith('gpt-') || lower.startsWith('o1') || lower.startsWith('o3')) return 'openai';
  if (lower.startsWith('gemini-')) return 'google';
  if (lower.startsWith('mistral-') || lower.startsWith('mixtral-')) return 'mistral';
  if (lower.startsWith('grok-')) return 'xai';
  if (lower.startsWith('deepseek-')) return 'deepseek';
  if (lower.startsWith('llama')) return 'meta';
  return null;
}

const WORDS = /-(opus|sonnet|haiku|flash|pro|nano|turbo|mini|large|small)/gi;

function prettifyModel(model: string): string {
  return model
    .replace(/^claude-/i, 'Claude ')
    .replace(/^gpt-/i, 'GPT-')
    .replace(/^gemini-/i, 'Gemini ')
    .replace(WORDS, (_all, word: string) => ' ' + word.charAt(0).toUpperCase() + word.slice(1).toLowerCase());
}

/** "Anthropic / Claude 3-5 Sonnet" for "claude-3-5-sonnet"; "provider/model" keeps an unknown provider's text. */
export function formatModelDisplayName(modelId: string): string {
  const slash = modelId.indexOf('/');
  const providerId = slash >= 0 ? modelId.slice(0, slash) : guessProvider(modelId);
  const model = slash >= 0 ? modelId.slice(slash + 1) : modelId;
  const provider = providerId ? (Object.hasOwn(PROVIDER_NAMES, providerId.toLowerCase()) ? PROVIDER_NAMES[providerId.toLowerCase()] : providerId) : '';
  const pretty = model ? prettifyModel(model) : '';
  if (provider && pretty) return `${provider} / ${pretty}`;
  return provider || pretty;
}

/** Only http and https addresses become links; any other scheme stays text. */
export function isWebAddress(url: string): boolean {
  try {
    const protocol = new URL(url).protocol;
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}
