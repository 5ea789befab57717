// The figures the widgets read from services other parts of the page own:
// the account's footprint of the dashboard snapshot, the green-AI formulas'
// default compression ratio and the model store's prices. This object is the
// one place that says where each comes from; until a service is part of the
// page its entry has nothing to give (a rejected load keeps a widget at its
// empty state). Tests replace entries.

/** The environment part of the dashboard snapshot and the snapshot's total tokens used. */
export interface EnvironmentFigures {
  energyKwh: number;
  waterLiters: number;
  co2Kg: number;
  gpuHours: number;
  totalTokensUsed: number;
}

export interface ModelPrices {
  /** USD per 1,000 tokens. */
  inputPricePer1k: number;
  outputPricePer1k: number;
}

export interface WidgetSources {
  /** `getDashboardSnapshot`'s environment and `billing.total` tokens. */
  loadEnvironment(): Promise<EnvironmentFigures>;
  /** `getFormulas().compressionRatioDefault`. */
  loadCompressionRatioDefault(): Promise<number>;
  /** The model store's model of that id; null when the store does not hold it. */
  modelPrices(modelId: string): ModelPrices | null;
}

const unavailable = (what: string) => async (): Promise<never> => {
  throw new Error(`${what} is not available`);
};

export const widgetSources: WidgetSources = {
  loadEnvironment: unavailable('the dashboard snapshot'),
  loadCompressionRatioDefault: unavailable('the green-AI formulas'),
  modelPrices: () => null,
};
