// The catalogue lookups of a small document, bound in tests as the page's
// start-up binds the catalogue client: keys by their start (as the
// catalogue's prefixes would), the providers' addresses on the stand-in's
// hosts, default models and output limits.
import { vi } from 'vitest';
import { buildConfig } from '../buildConfig';
import type { ProviderCatalog } from '../lib/chatClient';

export interface TestCatalog {
  bases: Record<string, string>;
  defaults: Record<string, string>;
  maxOutput: Record<string, number>;
}

export const TEST_CATALOG: TestCatalog = {
  bases: {
    orva: `https://${buildConfig.OVD_PROXY_HOST}`,
    anthropic: `https://${buildConfig.OVD_ANTHROPIC_HOST}`,
    openai: `https://${buildConfig.OVD_OPENAI_HOST}`,
  },
  defaults: { openai: 'gpt-4o-mini', anthropic: 'claude-3-5-haiku' },
  maxOutput: { 'claude-3-5-haiku': 8192, 'claude-sonnet-4': 64000, 'gpt-4o': 16384 },
};

/** The catalogue's answers for `doc`; `detectProviderFromKey` is a spy. */
export function catalogOf(doc: TestCatalog = TEST_CATALOG): ProviderCatalog {
  return {
    detectProviderFromKey: vi.fn(async (key: string) =>
      key.startsWith('sk-ant-') ? 'anthropic' : key.startsWith('sk-') ? 'openai' : key.startsWith('orva_') ? 'orva' : null,
    ),
    getDefaultModelForProvider: async (id) => doc.defaults[id] ?? null,
    getProviderApiBaseUrl: async (id) => (id in doc.bases ? doc.bases[id]! : null),
    getModel: async (id) => (id in doc.maxOutput ? { max_output_tokens: doc.maxOutput[id] } : null),
  };
}
