// The four steps of stripHtml, to the character.
import { describe, expect, it } from 'vitest';
import { stripHtml } from './stripHtml';

describe('stripHtml', () => {
  it.each([
    { name: 'tags become spaces', html: '<h1>Title</h1><p>Body <b>bold</b></p>', text: 'Title Body bold' },
    {
      name: 'a script in capitals across lines',
      html: 'before<SCRIPT type="text/javascript">\nvar s = "<p>no</p>";\n</SCRIPT>after',
      text: 'beforeafter',
    },
    { name: 'style in mixed case', html: 'a<style media="x">\n.b { c: d }\n</Style>e', text: 'ae' },
    { name: 'each script to its nearest closing tag', html: '<script>1</script>keep<script>2</script>', text: 'keep' },
    { name: 'scripts go before styles', html: 'a<style><script></style>b</script>c', text: 'a c' },
    { name: 'an unclosed script is only a tag', html: 'a<script>var b = 1', text: 'a var b = 1' },
    { name: 'a "<" with no ">" after it stays', html: 'a < b <script c', text: 'a < b <script c' },
    { name: '"<>" is not a tag', html: 'a<>b<c>d', text: 'a<>b d' },
    { name: 'a tag is anything up to the next ">"', html: 'x < y > z <a<b> w', text: 'x z w' },
    {
      name: 'the four references, and nothing else',
      html: 'a&nbsp;b &lt;c&gt; &amp;quot; &#39; &quot; &LT;',
      text: 'a b <c> &quot; &#39; &quot; &LT;',
    },
    { name: '"&amp;lt;" stays the reference "&lt;"', html: 'x &amp;lt; y &amp;amp;', text: 'x &lt; y &amp;' },
    { name: 'a decoded "<" never starts a tag', html: '&lt;b&gt;bold&lt;/b&gt;', text: '<b>bold</b>' },
    { name: 'plain text: line breaks become single spaces', html: ' line1\nline2\r\n\tline3 \n', text: 'line1 line2 line3' },
    { name: 'only markup', html: '<div>\n<script>x</script>\n</div>', text: '' },
  ])('$name', ({ html, text }) => {
    expect(stripHtml(html)).toBe(text);
  });
});
