// @vitest-environment happy-dom
import { render } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import { URL as FileURL } from 'node:url';
import { describe, expect, it } from 'vitest';
import { Splash } from './Splash';

const documentText = readFileSync(new FileURL('../../assets/index.html', import.meta.url), 'utf8');

describe('the splash', () => {
  it('is drawn by the document before the page mounts, exactly as the page draws it', () => {
    const inDocument = /<div id="root">([\s\S]*)<\/div>\s*<\/body>/.exec(documentText)?.[1];
    const { container } = render(<Splash />);
    container.querySelector('[data-testid="splash"]')?.removeAttribute('data-testid');
    expect(inDocument).toBe(container.innerHTML);
  });
});
