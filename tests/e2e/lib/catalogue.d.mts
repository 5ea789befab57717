// Types of catalogue.mjs, for the page's Vitest benchmarks.

export interface CatalogueDocument {
  providers: { id: string; display_name: string; api_base_url: string }[];
  models: {
    id: string;
    provider_id: string;
    display_name: string;
    input_price_per_1k_usd: number;
    output_price_per_1k_usd: number;
    is_deprecated: boolean;
    categories: string[];
    tier: string;
    max_context_tokens: number;
    max_output_tokens: number;
  }[];
  defaults: Record<string, string>;
  categories: { code: string; display_name_en: string; display_name_nb: string }[];
}

export function bigCatalogue(n: number): CatalogueDocument;
