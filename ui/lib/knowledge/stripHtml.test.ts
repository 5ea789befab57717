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
    { name: 'a reference inside a tag goes with the tag', html: '<a title="&lt;&amp;">x</a>&lt;', text: 'x <' },
    { name: "a tag's space never completes a reference", html: '&l<i>t; &<b>amp;', text: '&l t; & amp;' },
    { name: 'references after a "<" that is never closed', html: 'a &amp; b < c &lt;', text: 'a & b < c <' },
    { name: 'only ASCII letters fold', html: 'a<ſcript>b</script>c', text: 'a b c' },
    { name: 'every kind of white space', html: '\ufeffa\u00a0\u00a0b\u3000c\u2028d \t\v\f e\u2009 f\u00a0', text: 'a b c d e f' },
    { name: 'plain text: line breaks become single spaces', html: ' line1\nline2\r\n\tline3 \n', text: 'line1 line2 line3' },
    { name: 'only markup', html: '<div>\n<script>x</script>\n</div>', text: '' },
  ])('$name', ({ html, text }) => {
    expect(stripHtml(html)).toBe(text);
  });

  // What is left of a page once its scripts are removed is one text: a tag,
  // a reference, a style tag or element, and white space run across the
  // place where a script was.
  it.each([
    { name: 'a tag open across a script', html: 'a<b <script>x>y</script> c>d', text: 'a d' },
    { name: 'a "<" with no ">" left once the script is gone', html: 'a < b<script>x>y</script>c', text: 'a < bc' },
    { name: '"<>" across a script', html: 'a<<script>x</script>>b', text: 'a<>b' },
    { name: 'a reference across a script', html: '&l<script>x</script>t; &nb<SCRIPT></SCRIPT>sp;b', text: '< b' },
    { name: 'no reference across a script when what follows differs', html: '&l<script>x</script>x;', text: '&lx;' },
    { name: 'a style tag across a script', html: 'a<sty<script>x</script>le>b</st<script></script>yle>c', text: 'ac' },
    { name: 'a style element around a script', html: 'a<style>b<script>c</script>d</style>e', text: 'ae' },
    { name: 'a style closed only inside a script stays', html: 'a<style>b<script></style></script>c', text: 'a bc' },
    { name: 'white space on both sides of a script', html: 'a \n<script>x</script>\t b<script></script> c', text: 'a b c' },
    { name: 'a space before a script and a "<" after, no tag left', html: 'a <script></script><b', text: 'a <b' },
  ])('$name', ({ html, text }) => {
    expect(stripHtml(html)).toBe(text);
  });
});

describe('stripHtml against the four steps written as plain replacements', () => {
  // The steps as one would first write them: quadratic on an unclosed
  // "<script", but the rules themselves.
  const reference = (html: string) =>
    html
      .replace(/<script[\s\S]*?<\/script>/gi, '')
      .replace(/<style[\s\S]*?<\/style>/gi, '')
      .replace(/<[^>]+>/g, ' ')
      .replaceAll('&nbsp;', ' ')
      .replaceAll('&lt;', '<')
      .replaceAll('&gt;', '>')
      .replaceAll('&amp;', '&')
      .replace(/\s+/g, ' ')
      .trim();

  it('agrees on 5,000 pages pieced together from markup fragments', () => {
    const pieces = ['<script', '<SCRIPT>', '</script>', '</Script>', '<style', '</style>', '<', '>', '<>', '&', '&amp;',
      '&lt;', '&gt;', '&nbsp;', 'amp;', 'lt;', 'nbsp;', ' ', '  ', '\n', '\t', '\u00a0', 'a', 'b', 'p', '/',
      // Halves of tags and references, which removing a script may join.
      '<sty', 'le>', '</sty', '&l', 't;', '&nb', 'sp;'];
    let seed = 17;
    const next = () => (seed = (seed * 1_103_515_245 + 12_345) % 2 ** 31) / 2 ** 31;
    for (let n = 0; n < 5000; n++) {
      const html = Array.from({ length: Math.floor(next() * 24) }, () => pieces[Math.floor(next() * pieces.length)]).join('');
      expect(stripHtml(html), JSON.stringify(html)).toBe(reference(html));
    }
  });
});
