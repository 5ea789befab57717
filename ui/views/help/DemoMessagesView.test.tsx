// @vitest-environment happy-dom
// The demo prompts page: numbering per filter, the category pills, the
// figures, one expanded card at most, and copying (also with a clipboard
// that refuses) with its mark and the hand-over to the chat.
import { act, fireEvent, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { en } from '../../i18n/en';
import { nb } from '../../i18n/nb';
import { useChatStore } from '../../store/chatStore';
import { renderAt, resetSettings } from '../../test/view';
import { COPIED_MARK_MS, DemoMessagesView } from './DemoMessagesView';

const cards = () => screen.getAllByRole('article');
const card = (id: string) => screen.getByTestId(`demo-card-${id}`);
const numberOf = (el: HTMLElement) => el.querySelector('.font-mono')!.textContent;
const copyButton = (id: string) => within(card(id)).getByTitle(/^(Copy|Kopier)$/);

beforeEach(() => {
  resetSettings();
  useChatStore.getState().setPendingSeedPrompt(null);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

// Whole views rendered and driven through user-event: well under a second
// alone, several seconds on a loaded machine beside a full run.
const RENDERED = { timeout: 30_000 };

describe('the cards', RENDERED, () => {
  it.each([
    ['All', 'en', 20, ['m01', '#01'], ['m20', '#20']],
    ['Context buildup (recall demo)', 'en', 2, ['m16', '#01'], ['m17', '#02']],
    ['Norwegian language', 'en', 3, ['m18', '#01'], ['m20', '#03']],
    ['Kontekst-bygging (recall-demo)', 'nb', 2, ['m16', '#01'], ['m17', '#02']],
  ] as const)('under "%s" (%s): %i cards numbered from #01', async (chip, language, count, first, last) => {
    resetSettings({ language });
    renderAt('/help/demo', <DemoMessagesView />);
    await userEvent.click(screen.getByRole('button', { name: chip }));
    expect(screen.getByRole('button', { name: chip })).toHaveAttribute('aria-pressed', 'true');
    const shown = cards();
    expect(shown).toHaveLength(count);
    expect([shown[0]!.dataset.testid, numberOf(shown[0]!)]).toEqual([`demo-card-${first[0]}`, first[1]]);
    expect([shown.at(-1)!.dataset.testid, numberOf(shown.at(-1)!)]).toEqual([`demo-card-${last[0]}`, last[1]]);
    const texts = language === 'nb' ? nb.demoMessages : en.demoMessages;
    expect(within(shown[0]!).getByRole('heading')).toHaveTextContent(texts[first[0]].label);
  });

  it('offers "All" first, then the categories in order', () => {
    renderAt('/help/demo', <DemoMessagesView />);
    const chips = screen.getAllByRole('button').filter((b) => b.hasAttribute('aria-pressed'));
    expect(chips.map((c) => c.textContent)).toEqual(['All', ...Object.values(en.demoMessages.categories)]);
  });

  it.each([
    ['m01', 'short', 'text-orva-light-muted'],
    ['m04', 'business', 'text-orva-accent'],
    ['m09', 'long', 'text-orva-success'],
    ['m13', 'reasoning', 'text-orva-warning'],
    ['m16', 'recall', 'text-orva-accent2'],
    ['m18', 'norwegian', 'text-orva-danger'],
  ] as const)('%s carries the %s pill in %s', (id, category, colour) => {
    renderAt('/help/demo', <DemoMessagesView />);
    const pill = card(id).querySelector(`[data-category="${category}"]`)!;
    expect(pill).toHaveTextContent(en.demoMessages.categories[category]);
    expect(pill).toHaveClass(colour);
  });

  it.each([
    ['en', 'm03', '~19 tokens · 75 chars'],
    ['en', 'm09', `~462 tokens · 1,847 chars`],
    ['nb', 'm09', `~463 tokens · 1\u00a0850 chars`],
  ] as const)('in %s, %s shows its estimate and length with digit grouping', (language, id, figures) => {
    resetSettings({ language });
    renderAt('/help/demo', <DemoMessagesView />);
    // Exact text: the Norwegian grouping is a no-break space, which the text queries would fold.
    expect(card(id).querySelector('[data-testid="demo-figures"]')!.textContent).toBe(figures);
  });

  it('collapses long prompts to three lines and "…", and expands one card at most', async () => {
    const user = userEvent.setup();
    renderAt('/help/demo', <DemoMessagesView />);
    const preview = (id: string) => within(card(id)).getByTestId('demo-preview').textContent;
    const m07 = en.demoMessages.m07.text;
    expect(preview('m07')).toBe(m07.split('\n').slice(0, 3).join('\n') + '…');
    expect(preview('m18')).toBe(en.demoMessages.m18.text + '…');
    expect(preview('m03')).toBe(en.demoMessages.m03.text);
    expect(within(card('m03')).queryByRole('button', { name: 'Show full text' })).toBeNull();

    await user.click(within(card('m09')).getByRole('button', { name: 'Show full text' }));
    expect(preview('m09')).toBe(en.demoMessages.m09.text);
    await user.click(within(card('m10')).getByRole('button', { name: 'Show full text' }));
    expect(preview('m10')).toBe(en.demoMessages.m10.text);
    expect(preview('m09')!.endsWith('…')).toBe(true);
    expect(within(card('m09')).getByRole('button', { name: 'Show full text' })).toHaveAttribute('aria-expanded', 'false');
    await user.click(within(card('m10')).getByRole('button', { name: 'Show less' }));
    expect(screen.queryByRole('button', { name: 'Show less' })).toBeNull();
  });
});

describe('copying', RENDERED, () => {
  it('hands the prompt to the chat unsent and goes there, also when the clipboard refuses', async () => {
    const refusal = new DOMException('Write permission denied.', 'NotAllowedError');
    vi.spyOn(navigator.clipboard, 'writeText').mockRejectedValue(refusal);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    resetSettings({ language: 'nb' });
    const view = renderAt('/help/demo', <DemoMessagesView />);
    await userEvent.click(copyButton('m19'));
    expect(warn).toHaveBeenCalledWith('[demoMessages] clipboard write failed:', refusal);
    expect(useChatStore.getState().pendingSeedPrompt).toEqual({ text: nb.demoMessages.m19.text, autoSend: false });
    await vi.waitFor(() => expect(view.location()).toBe('/chat'));
  });

  it('marks the copied card for 1,800 ms; a later copy moves the mark, and an earlier timer leaves it alone', async () => {
    renderAt('/help/demo', <DemoMessagesView />);
    const write = vi.spyOn(navigator.clipboard, 'writeText').mockResolvedValue(undefined);
    // Testing Library's asynchronous helpers wait on real timers: clicks are plain events here.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const click = async (el: HTMLElement) => {
      fireEvent.click(el);
      await act(async () => undefined);
    };
    const marked = () => cards().filter((c) => c.dataset.copied).map((c) => c.dataset.testid);

    await click(copyButton('m01'));
    expect(write).toHaveBeenCalledWith(en.demoMessages.m01.text);
    expect(marked()).toEqual(['demo-card-m01']);
    expect(within(card('m01')).getByRole('button', { name: 'Copied to clipboard' })).toHaveClass('text-orva-success');
    await act(() => vi.advanceTimersByTimeAsync(1000));
    await click(copyButton('m02'));
    expect(marked()).toEqual(['demo-card-m02']);
    await act(() => vi.advanceTimersByTimeAsync(COPIED_MARK_MS - 1000));
    expect(marked()).toEqual(['demo-card-m02']);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(marked()).toEqual([]);
    expect(within(card('m02')).getByRole('button', { name: 'Copy' })).toBeInTheDocument();
    expect(useChatStore.getState().pendingSeedPrompt).toEqual({ text: en.demoMessages.m02.text, autoSend: false });
  });

  it('goes to the chat without a prompt from the Chat button', async () => {
    const view = renderAt('/help/demo', <DemoMessagesView />);
    await userEvent.click(screen.getByRole('button', { name: 'Chat' }));
    expect(view.location()).toBe('/chat');
    expect(useChatStore.getState().pendingSeedPrompt).toBeNull();
  });
});
