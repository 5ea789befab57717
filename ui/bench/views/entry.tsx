// The views' measures as a script for the real web view: bundled by
// ./vite.config.ts and injected into the test build's page by
// tests/e2e/usage.bench.mjs and tests/e2e/lab.bench.mjs.
// - The analytics view: it mounts its own copy of the view, over a chat
//   store holding 2,000 loaded messages and 500 memory points, beside the
//   page's own, and times the first paint of the charts and the longest gap
//   between frames while the view settles.
// - The lab's chart: three series of 50 points (a memory-bounds run's)
//   mounted over the page, timed to its first painted frame.
// Exposes one function on the window for each.
import { createRoot } from 'react-dom/client';
import { MemoryRouter } from 'react-router-dom';
import type { Conversation, Message } from '../../lib/chatTypes';
import type { LabTestChartPoint } from '../../lib/labTypes';
import { useChatStore } from '../../store/chatStore';
import { connectSettingsServices } from '../../store/settingsStore';
import { AnalyticsView } from '../../views/analytics/AnalyticsView';
import { LabRunChart } from '../../views/lab/LabRunChart';

const frame = () => new Promise<number>((resolve) => requestAnimationFrame(resolve));

function chatState(messageCount: number, pointCount: number) {
  const conversations: Conversation[] = Array.from({ length: 20 }, (_, i) => ({
    id: `bench-conv-${i}`,
    title: `Bench conversation number ${i + 1}`,
    createdAt: '2026-01-01T00:00:00.000Z',
    updatedAt: '2026-01-01T00:00:00.000Z',
  }));
  const start = Date.now() - messageCount * 60_000;
  const messages: Message[] = Array.from({ length: messageCount }, (_, i) => ({
    id: `bench-msg-${i}`,
    convId: conversations[i % 20]!.id,
    role: i % 2 ? 'assistant' : 'user',
    content: `Message ${i}`,
    ts: new Date(start + i * 60_000).toISOString(),
    ...(i % 2
      ? { tokensSaved: 900 + (i % 300), compressionRatio: 0.5 + (i % 40) / 100, recallCount: i % 4, customerCharge: 0.001, customerSavings: 0.0012, orvacoProfit: 0.0008, grossSavings: 0.002 }
      : {}),
  }));
  const memoryPoints = Array.from({ length: pointCount }, (_, i) => ({
    turn: i + 1,
    memory: Math.round(4000 + 2500 * (1 - Math.exp(-i / 40)) + (i % 7) * 30),
    compressionRatio: 0.6 + (i % 30) / 100,
  }));
  return { conversations, messages, memoryPoints };
}

/** [ms to the charts' first paint, the longest frame gap in ms over `settleMs` after mounting]. */
async function measureAnalytics(options: { messages: number; points: number; settleMs: number }): Promise<[number, number]> {
  connectSettingsServices();
  useChatStore.setState(chatState(options.messages, options.points));
  const host = document.createElement('div');
  host.style.cssText = 'position:fixed;inset:0;z-index:9999;overflow:auto';
  host.className = 'bg-orva-dark-bg';
  document.body.append(host);
  const root = createRoot(host);
  await frame();
  let last = performance.now();
  let longestGap = 0;
  let watching = true;
  const watch = (now: number) => {
    longestGap = Math.max(longestGap, now - last);
    last = now;
    if (watching) requestAnimationFrame(watch);
  };
  const t0 = performance.now();
  requestAnimationFrame(watch);
  root.render(
    <MemoryRouter initialEntries={['/analytics']}>
      <AnalyticsView />
    </MemoryRouter>,
  );
  while (!host.querySelector('[data-testid="scaling-chart"] svg') || !host.querySelector('[data-testid="compression-chart"] svg')) {
    await frame();
  }
  await frame();
  const painted = performance.now() - t0;
  await new Promise((resolve) => setTimeout(resolve, options.settleMs));
  watching = false;
  root.unmount();
  host.remove();
  return [painted, longestGap];
}

/** `series` lines of `perSeries` points each, levelling off as a memory-bounds run's do. */
function labPoints(series: number, perSeries: number): LabTestChartPoint[] {
  const names = ['oracle', 'pinned', 'memoryKb'];
  const out: LabTestChartPoint[] = [];
  for (let x = 1; x <= perSeries; x++)
    for (let s = 0; s < series; s++) out.push({ series: names[s] ?? `s${s}`, x, y: Math.round((s + 1) * 6 * (1 - Math.exp(-x / 6))) });
  return out;
}

/** Milliseconds from rendering the lab's chart to its first painted frame. */
async function measureLabChart(options: { series: number; points: number }): Promise<number> {
  const host = document.createElement('div');
  host.style.cssText = 'position:fixed;left:0;top:0;width:800px;z-index:9999';
  host.className = 'bg-orva-dark-bg';
  document.body.append(host);
  const root = createRoot(host);
  const data = labPoints(options.series, options.points);
  await frame();
  const t0 = performance.now();
  root.render(<LabRunChart points={data} theme="dark" />);
  while (host.querySelectorAll('.recharts-line').length < options.series) await frame();
  await frame();
  const painted = performance.now() - t0;
  root.unmount();
  host.remove();
  return painted;
}

const benchWindow = globalThis as unknown as { __ovdUsageViewsBench: typeof measureAnalytics; __ovdLabChartBench: typeof measureLabChart };
benchWindow.__ovdUsageViewsBench = measureAnalytics;
benchWindow.__ovdLabChartBench = measureLabChart;
