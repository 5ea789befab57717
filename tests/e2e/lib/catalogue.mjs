// Catalogue documents for the stand-in (its "catalogue" state member), shared
// by the page's benchmarks and the end-to-end suite. Node only, no packages.

const PROVIDERS = ['openai', 'anthropic', 'google', 'mistral', 'groq'];

/**
 * A catalogue of n models over five providers: every tenth deprecated, four
 * category mixes, three tiers, names in a shuffled order.
 */
export function bigCatalogue(n) {
  return {
    providers: PROVIDERS.map((id) => ({ id, display_name: id.toUpperCase(), api_base_url: `https://${id}.example` })),
    models: Array.from({ length: n }, (_, i) => ({
      id: `model-${i}`,
      provider_id: PROVIDERS[i % PROVIDERS.length],
      display_name: `Model ${(i * 7919) % n}`,
      input_price_per_1k_usd: (i % 97) / 10000,
      output_price_per_1k_usd: (i % 89) / 5000,
      is_deprecated: i % 10 === 9,
      categories: [['chat'], ['chat', 'fast'], ['reasoning'], ['vision']][i % 4],
      tier: ['fast', 'budget', 'flagship'][i % 3],
      max_context_tokens: 8192 * (1 + (i % 16)),
      max_output_tokens: 4096,
    })),
    defaults: Object.fromEntries(PROVIDERS.map((p, i) => [p, `model-${i}`])),
    categories: [
      { code: 'chat', display_name_en: 'Chat', display_name_nb: 'Samtale' },
      { code: 'fast', display_name_en: 'Fast', display_name_nb: 'Rask' },
      { code: 'reasoning', display_name_en: 'Reasoning', display_name_nb: 'Resonnering' },
      { code: 'vision', display_name_en: 'Vision', display_name_nb: 'Bilder' },
    ],
  };
}
