// Every icon name the help data carries draws its own icon; any other name,
// prototype names included, draws the information icon.
import { Info } from 'lucide-react';
import { describe, expect, it } from 'vitest';
import { HELP_ARTICLES } from '../../lib/helpContent';
import { PAGE_HELP } from '../../lib/pageHelp';
import { helpCategoryIcon, pageHelpIcon } from './helpIcons';

describe('the icon maps', () => {
  it('draw a page-help icon for every entry and an article icon for every seeded article', () => {
    expect(PAGE_HELP.filter((e) => pageHelpIcon(e.icon) === Info).map((e) => e.icon)).toEqual([]);
    const articleIcons = new Set(HELP_ARTICLES.map((a) => a.icon));
    expect(articleIcons.size).toBe(20);
    expect([...articleIcons].filter((name) => name !== 'info' && helpCategoryIcon(name) === Info)).toEqual([]);
  });

  it.each(['', 'no-such-icon', 'constructor', 'toString', '__proto__', 'Zap'])('draw "%s" as the information icon', (name) => {
    expect(pageHelpIcon(name)).toBe(Info);
    expect(helpCategoryIcon(name)).toBe(Info);
  });

  it('keep each list to its own names', () => {
    expect(pageHelpIcon('pin')).toBe(Info);
    expect(helpCategoryIcon('plug-zap')).toBe(Info);
  });
});
