// The figures the widgets read from services other parts of the page own:
// the account's footprint of the dashboard snapshot, the green-AI formulas'
// default compression ratio and the model store's prices. This object is the
// one place that says where each comes from (a rejected load keeps a widget
// at its empty state). Tests replace entries.
import { getDashboardSnapshot, getFormulas } from '../../../lib/dashboardService';
import { useModelStore } from '../../../store/modelStore';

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

export const widgetSources: WidgetSources = {
  async loadEnvironment() {
    const { environment, billing } = await getDashboardSnapshot();
    return {
      energyKwh: environment.energyKwh,
      waterLiters: environment.waterLiters,
      co2Kg: environment.co2Kg,
      gpuHours: environment.gpuHours,
      totalTokensUsed: billing.total.tokensUsed,
    };
  },
  loadCompressionRatioDefault: async () => (await getFormulas()).compressionRatioDefault,
  modelPrices(modelId) {
    const model = useModelStore.getState().models.find((m) => m.id === modelId);
    return model ? { inputPricePer1k: model.inputPricePer1k, outputPricePer1k: model.outputPricePer1k } : null;
  },
};
