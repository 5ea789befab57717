// @vitest-environment happy-dom
// The green AI view as the user meets it, with the formulas from the
// stand-in through the host harness and the count-up run on a fake clock:
// the modes, the simulator's figures once counted up, the servers, the
// personal cards in both languages and the methodology.
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { chatDefaults, useChatStore } from '../../store/chatStore';
import { useSettingsStore } from '../../store/settingsStore';
import { useAccountViewHost } from '../../test/accountViewHost';
import { renderAt } from '../../test/view';
import { GreenAiView } from './GreenAiView';

const host = useAccountViewHost({ language: 'en' });
const FORMULAS = 'GET account /api/green-ai/formulas';
const HOUR_MS = 3_600_000;
/** The count-up's 1,200 ms and one frame: frames fall on the fake clock's 16 ms steps, the last short of 1,200. */
const COUNT_UP_END_MS = 1200 + 16;
let clockStart = Date.parse('2026-11-30T12:00:00Z');

beforeEach(() => {
  // A fresh hour for every test: the formulas cached by the one before are too old.
  clockStart += HOUR_MS;
  vi.useFakeTimers({ toFake: ['Date', 'performance', 'requestAnimationFrame', 'cancelAnimationFrame'] });
  vi.setSystemTime(clockStart);
  useChatStore.setState(chatDefaults());
});

/** Opens the view, waits for the formulas, and runs the count-up to its end. */
async function openGreenAi() {
  const view = renderAt('/green-ai', <GreenAiView />);
  await screen.findByTestId('green-ai-view', {}, { timeout: 5000 });
  await countUpStarted();
  await countUp(COUNT_UP_END_MS);
  return view;
}

/**
 * The formulas arrive outside act, so the effect that starts the count-up
 * runs a moment after the view shows; its first frame request marks it.
 */
async function countUpStarted() {
  await waitFor(() => expect(vi.getTimerCount()).toBeGreaterThan(0));
}

async function countUp(ms: number) {
  await act(async () => {
    vi.advanceTimersByTime(ms);
  });
}

const servers = () => within(screen.getByTestId('green-ai-servers')).getAllByRole('listitem');

describe('scale mode', () => {
  it('counts up to a year of 10,000 requests of 4,000 tokens and shows what it spares', async () => {
    const view = renderAt('/green-ai', <GreenAiView />);
    expect(screen.getByText('Loading climate formulas…')).toBeInTheDocument();
    await screen.findByTestId('green-ai-view', {}, { timeout: 5000 });
    expect(screen.getByTestId('green-ai-view')).toHaveAttribute('data-mode', 'scale');
    expect(screen.queryByRole('radiogroup')).toBeNull();
    await countUpStarted();
    await countUp(600);
    const halfway = Number(screen.getByTestId('hero-co2').textContent!.replace(/,/g, ''));
    expect(halfway).toBeGreaterThan(5000);
    expect(halfway).toBeLessThan(9565.9);
    await countUp(600);

    const hero = screen.getByTestId('green-ai-hero');
    expect(hero).toHaveTextContent('At company scale, every year');
    expect(hero).toHaveTextContent('TRELM avoids 9,565.9 kg CO₂');
    expect(hero).toHaveTextContent('That is 78,409 car kilometres not driven');
    expect(hero).toHaveTextContent('Or 1,107,167 smartphones charged');
    const impact = screen.getByTestId('green-ai-impact');
    expect(impact).toHaveTextContent('Saved every year');
    expect(within(impact).getByRole('group', { name: 'Trees' })).toHaveTextContent('435');
    expect(within(impact).getByRole('group', { name: 'Water' })).toHaveTextContent('61226L');
    expect(within(impact).getByRole('group', { name: 'CO₂' })).toHaveTextContent('9566kg');
    expect(within(impact).getByRole('group', { name: 'Electricity' })).toHaveTextContent('13286kWh');
    expect(screen.getByRole('meter', { name: 'Without TRELM' })).toHaveAttribute('aria-valuetext', '14,600 kWh / år');
    expect(screen.getByRole('meter', { name: 'With TRELM' })).toHaveAttribute('aria-valuetext', '1,314 kWh / år');
    expect(screen.getByTestId('green-ai-comparison')).toHaveTextContent('91% reduction');
    const equivalents = screen.getByTestId('green-ai-equivalents');
    for (const line of [
      '7 cars off the road for one year',
      '10 homes powered for a month',
      '191 flights between Oslo and Bergen',
      '875 showers (8 minutes each)',
      '122,452 half-litre bottles of water',
      '177 electric-car full charges',
    ]) {
      expect(equivalents).toHaveTextContent(line);
    }
    expect(servers()).toHaveLength(16);
    expect(servers().filter((s) => s.dataset.spared === 'true')).toHaveLength(3);
    expect(servers()[0]).toHaveAttribute('title', 'Spared by TRELM');
    expect(servers()[3]).toHaveAttribute('title', 'Still needed');
    expect(screen.getByTestId('servers-caption')).toHaveTextContent('3 / 16 of 16 servers in a small data hall — never had to be built');
    expect(screen.getByTestId('honest-split-full')).toBeInTheDocument();

    await userEvent.click(screen.getByRole('button', { name: 'Start chatting' }));
    expect(view.location()).toBe('/chat');
  });

  it('spares every server at the sliders’ highest settings', async () => {
    await openGreenAi();
    fireEvent.change(screen.getByLabelText('Requests per day'), { target: { value: '1000000' } });
    fireEvent.change(screen.getByLabelText('Tokens per request'), { target: { value: '32000' } });
    expect(screen.getByLabelText('Requests per day')).toHaveAttribute('aria-valuetext', '1,000,000');
    expect(servers().filter((s) => s.dataset.spared === 'true')).toHaveLength(16);
    expect(screen.getByTestId('servers-caption')).toHaveTextContent(/^16 \/ 16 /);
  });

  it('draws the servers of the formulas in rows of 8 while the caption keeps its 16', async () => {
    await host.standin.seedUsage({ formulas: { 'servers-per-figure': 24 }, formulas_etag: '"f-24"' });
    await openGreenAi();
    expect(servers()).toHaveLength(24);
    expect(within(screen.getByTestId('green-ai-servers')).getByRole('list').style.gridTemplateColumns).toBe('repeat(8, minmax(0, 1fr))');
    expect(screen.getByTestId('servers-caption')).toHaveTextContent('3 / 24 of 16 servers in a small data hall');
    expect(await host.standin.requests(FORMULAS)).toHaveLength(1);
  });
});

describe('personal mode', () => {
  it.each([
    ['en', '500.00', '2.3', '0.36', '0.4 g', '500 tokens compressed across 2 conversations'],
    ['nb', '500,00', '2,3', '0,36', '0,4 g', '500 tokens komprimert i 2 samtaler'],
  ] as const)('shows 500 saved tokens in %s', async (language, energy, water, co2, hero, subtitle) => {
    useSettingsStore.setState({ language });
    useChatStore.setState({
      totalTokensSaved: 500,
      conversations: [
        { id: 'a', title: 'A', createdAt: '', updatedAt: '' },
        { id: 'b', title: 'B', createdAt: '', updatedAt: '' },
      ],
    });
    await openGreenAi();
    expect(screen.getByTestId('green-ai-view')).toHaveAttribute('data-mode', 'personal');
    const personal = screen.getByTestId('green-ai-personal');
    const cards = within(personal).getAllByRole('group').map((g) => g.textContent);
    expect(cards.slice(0, 3)).toEqual([expect.stringContaining(`${energy}mWh`), expect.stringContaining(`${water}mL`), expect.stringContaining(`${co2}g`)]);
    expect(personal).toHaveTextContent(subtitle);
    expect(screen.getByTestId('hero-co2')).toHaveTextContent(hero);
    expect(screen.getByTestId('green-ai-hero')).not.toHaveTextContent('kg CO₂');
  });

  it('keeps scale mode after the first saving until the user switches', async () => {
    await openGreenAi();
    expect(screen.queryByRole('radiogroup')).toBeNull();
    act(() => useChatStore.setState({ totalTokensSaved: 1_000_000 }));
    const toggle = screen.getByRole('radiogroup');
    expect(within(toggle).getByRole('radio', { name: 'Company scale' })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByTestId('green-ai-view')).toHaveAttribute('data-mode', 'scale');
    fireEvent.click(within(toggle).getByRole('radio', { name: 'My savings' }));
    expect(screen.getByTestId('green-ai-view')).toHaveAttribute('data-mode', 'personal');
    await countUp(COUNT_UP_END_MS);
    expect(screen.getByTestId('green-ai-hero')).toHaveTextContent('You have avoided 0.720 kg CO₂');
    expect(screen.getByTestId('green-ai-impact')).toHaveTextContent('Your personal savings');
    // Back to no savings: scale again, and no choice.
    act(() => useChatStore.setState({ totalTokensSaved: 0 }));
    expect(screen.getByTestId('green-ai-view')).toHaveAttribute('data-mode', 'scale');
    expect(screen.queryByRole('radiogroup')).toBeNull();
  });
});

describe('the methodology', () => {
  it('opens to the five factors and five sources', async () => {
    await openGreenAi();
    const section = screen.getByTestId('green-ai-methodology');
    expect(section).toHaveTextContent('Factors based on published research.');
    fireEvent.click(within(section).getByRole('button', { name: 'Show details' }));
    expect(within(section).getAllByRole('listitem')).toHaveLength(10);
    expect(section).toHaveTextContent('TRELM compression: 91% — measured average across OrvaCo production traffic');
    expect(within(section).getByRole('button', { name: 'Hide details' })).toHaveAttribute('aria-expanded', 'true');
    await waitFor(() => expect(screen.getByText(/Figures use live formulas synced from/)).toBeInTheDocument());
  });
});
