// The registry of the built-in lab tests, each with the text of the very
// files the build compiles, so the source viewer shows exactly what runs.
import type { LabTestMeta, LabTestRunner } from '../lib/labTypes';
import typesSource from '../lib/labTypes.ts?raw';
import helpersSource from './helpers.ts?raw';
import * as compressionSavings from './tests/compressionSavings';
import compressionSavingsSource from './tests/compressionSavings.ts?raw';
import * as o1TokenBounded from './tests/o1TokenBounded';
import o1TokenBoundedSource from './tests/o1TokenBounded.ts?raw';
import * as memoryBoundsProof from './tests/memoryBoundsProof';
import memoryBoundsProofSource from './tests/memoryBoundsProof.ts?raw';
import * as abCostSavings from './tests/abCostSavings';
import abCostSavingsSource from './tests/abCostSavings.ts?raw';
import * as firstTurnBilling from './tests/firstTurnBilling';
import firstTurnBillingSource from './tests/firstTurnBilling.ts?raw';
import * as crossSessionIsolation from './tests/crossSessionIsolation';
import crossSessionIsolationSource from './tests/crossSessionIsolation.ts?raw';
import * as recallAccuracy from './tests/recallAccuracy';
import recallAccuracySource from './tests/recallAccuracy.ts?raw';

export interface BuiltInTest {
  meta: LabTestMeta;
  run: LabTestRunner;
  /** The test's own source file. */
  source: string;
  /** The shared helpers' source file, the same for every entry. */
  helpersSource: string;
  /** The shared types' source file, the same for every entry. */
  typesSource: string;
}

function entry(module: { meta: LabTestMeta; run: LabTestRunner }, source: string): BuiltInTest {
  return { meta: module.meta, run: module.run, source, helpersSource, typesSource };
}

export const BUILT_IN_TESTS: readonly BuiltInTest[] = [
  entry(compressionSavings, compressionSavingsSource),
  entry(o1TokenBounded, o1TokenBoundedSource),
  entry(memoryBoundsProof, memoryBoundsProofSource),
  entry(abCostSavings, abCostSavingsSource),
  entry(firstTurnBilling, firstTurnBillingSource),
  entry(crossSessionIsolation, crossSessionIsolationSource),
  entry(recallAccuracy, recallAccuracySource),
];

/** The first entry whose descriptor has the id, or undefined. */
export function getBuiltInTest(id: string): BuiltInTest | undefined {
  return BUILT_IN_TESTS.find((t) => t.meta.id === id);
}
