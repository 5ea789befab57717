// The guess of a pasted key's provider, read from the configured prefixes.
import { describe, expect, it } from 'vitest';
import { guessProviderFromKeyPrefix, KEY_PREFIXES } from './keyPrefixes';

const P = KEY_PREFIXES;

describe('guessProviderFromKeyPrefix', () => {
  it.each([
    ['Anthropic before OpenAI, whose prefix it extends', `${P.anthropic}api03-x`, 'anthropic'],
    ['OpenAI', `${P.openai}proj-abc`, 'openai'],
    ['OpenAI in upper case', `${P.openai.toUpperCase()}PROJ`, 'openai'],
    ['Anthropic in upper case', P.anthropic.toUpperCase() + 'X', 'anthropic'],
    ['Google with its letter case', `${P.google}SyA-1`, 'google'],
    ['Google in another letter case is not recognised', `${P.google.toLowerCase()}sya-1`, null],
    ['xAI', `${P.xai}123`, 'xai'],
    ['Groq', `${P.groq.toUpperCase()}abc`, 'groq'],
    ['Cohere', `${P.cohere}abc`, 'cohere'],
    ['surrounding spaces are ignored', `  ${P.anthropic}x\n`, 'anthropic'],
    ['an unknown start', 'pk_live_123', null],
    ['empty', '', null],
    ['blank', '   ', null],
    ['the proxy key is no provider key', `${P.orva}sk_1`, null],
  ])('%s', (_, key, provider) => {
    expect(guessProviderFromKeyPrefix(key)).toBe(provider);
  });
});
