// The scaling proof's series: the context size of each message of the
// conversation against the straight line it would follow without
// compression, where the context levels off, and how much smaller it ends.
import type { MemoryPoint } from '../../lib/chatTypes';

export interface ScalingPoint {
  /** From 1, whatever the stored turn numbers. */
  turn: number;
  yours: number;
  /** The first point's context once more for every message. */
  without: number;
}

export interface ScalingProof {
  points: ScalingPoint[];
  /** The message at which three in a row stay within 10 % of their mean; null before that. */
  plateauTurn: number | null;
  /** How much smaller the last context is than its projection, a whole percentage. */
  savingsPct: number;
}

/** The first i (from 3) whose window i − 2 … i lies within 10 % of its mean, as the turn i + 1. */
function plateauTurn(memory: readonly number[]): number | null {
  for (let i = 3; i < memory.length; i++) {
    const window = [memory[i - 2]!, memory[i - 1]!, memory[i]!];
    const mean = (window[0]! + window[1]! + window[2]!) / 3;
    if (window.every((v) => Math.abs(v - mean) < 0.1 * mean)) return i + 1;
  }
  return null;
}

export function scalingProof(memoryPoints: readonly MemoryPoint[]): ScalingProof {
  const sorted = [...memoryPoints].sort((a, b) => a.turn - b.turn);
  const base = sorted[0]?.memory || 1;
  const points = sorted.map((p, k) => ({ turn: k + 1, yours: p.memory, without: Math.round(base * (k + 1)) }));
  const last = points.at(-1);
  const savingsPct = last && last.without > 0 ? Math.max(0, Math.round(100 - (last.yours / last.without) * 100)) : 0;
  return { points, plateauTurn: plateauTurn(sorted.map((p) => p.memory)), savingsPct };
}

/** The context axis: from 1,000 on in whole thousands with "k" (2,500 gives "3k"). */
export const contextAxisTick = (v: number): string => (Math.abs(v) >= 1000 ? `${(v / 1000).toFixed(0)}k` : String(v));

/** At most this many steps between the context axis's ticks. */
const MAX_CONTEXT_STEPS = 5;

/**
 * The context axis's ticks: 0 and whole steps up to the first at or above
 * `max`, the step the smallest of 1, 2 or 5 × 10^k that takes at most five
 * steps and puts every tick from 1,000 on at a whole thousand. Each label
 * then names its tick exactly, so none repeats (0, 550, 1,100, 1,650 and
 * 2,200 would read 0, 550, 1k, 2k, 2k).
 */
export function contextAxisTicks(max: number): number[] {
  if (!(max > 0) || !Number.isFinite(max)) return [0];
  for (let power = 10 ** Math.floor(Math.log10(max / MAX_CONTEXT_STEPS)); ; power *= 10) {
    for (const m of [1, 2, 5]) {
      const step = m * power;
      const steps = Math.ceil(max / step - 1e-9);
      if (steps > MAX_CONTEXT_STEPS) continue;
      const ticks = Array.from({ length: steps + 1 }, (_, i) => Number((i * step).toPrecision(12)));
      if (ticks.every((v) => v < 1000 || v % 1000 === 0)) return ticks;
    }
  }
}
