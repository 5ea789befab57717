// Lint rules that keep the page's layers apart:
//   ui/lib (services, no React) → ui/store → ui/hooks → ui/views → ui/shell,
// with the lab's runner and tests in ui/lab (no React) on ui/lib and ui/store, under the views,
// with ui/i18n's tables and pure translate() readable from every layer and
// its lookup hook above the stores; only ui/lib/host/ touches the web-view
// bridge; no import cycle anywhere; and no literal text in JSX: every text a
// view shows comes from the translation tables.
import tseslint from 'typescript-eslint';
import importPlugin from 'eslint-plugin-import';

const bridgeRule = {
  selector: "MemberExpression[property.name='webkit']",
  message: 'Only ui/lib/host/ talks to the web-view bridge.',
};

const literalTextMessage = 'No literal text in JSX: take it from the translation tables (t(key)).';
// Attributes whose value is shown or read out to the user.
const textAttributes =
  '/^(aria-label|aria-description|aria-placeholder|aria-roledescription|aria-valuetext|alt|label|placeholder|title)$/';
const literalTextRules = [
  { selector: 'JSXText[value=/\\S/]', message: literalTextMessage },
  {
    selector: ':matches(JSXElement, JSXFragment) > JSXExpressionContainer > :matches(Literal[value=/\\S/], TemplateLiteral)',
    message: literalTextMessage,
  },
  {
    selector: `JSXAttribute[name.name=${textAttributes}] > Literal`,
    message: literalTextMessage,
  },
  {
    selector: `JSXAttribute[name.name=${textAttributes}] > JSXExpressionContainer > :matches(Literal, TemplateLiteral)`,
    message: literalTextMessage,
  },
];

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**', 'coverage/**'] },
  ...tseslint.configs.recommended,
  {
    files: ['**/*.ts', '**/*.tsx'],
    plugins: { import: importPlugin },
    settings: {
      // The import rules read the imported modules too, which needs the TypeScript parser.
      'import/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js'] } },
    },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      'import/no-cycle': ['error', { ignoreExternal: true }],
      'import/no-restricted-paths': [
        'error',
        {
          basePath: import.meta.dirname,
          zones: [
            {
              target: './lib',
              from: ['./store', './hooks', './views', './shell'],
              message: 'ui/lib holds services: it must not depend on stores, hooks or views',
            },
            {
              target: ['./lib', './store', './lab'],
              from: './i18n',
              except: ['./translations.ts', './en.ts', './nb.ts', './textConfig.ts', './locale.ts'],
              message: 'services and stores may read the text tables and translate(), not the lookup hook',
            },
            {
              target: './store',
              from: ['./hooks', './views', './shell'],
              message: 'stores must not depend on hooks or views',
            },
            {
              target: ['./lib', './store'],
              from: './lab',
              message: 'the lab runs on services and stores; neither may depend on it',
            },
            {
              target: './lab',
              from: ['./hooks', './views', './shell'],
              message: 'the lab runner must not depend on hooks or views',
            },
            { target: './i18n', from: ['./hooks', './views', './shell'], message: 'the texts must not depend on views' },
            { target: './hooks', from: ['./views', './shell'], message: 'hooks must not depend on views' },
            { target: './views', from: './shell', message: 'views must not depend on the shell' },
          ],
        },
      ],
      'no-restricted-syntax': ['error', bridgeRule],
    },
  },
  {
    files: ['**/*.tsx'],
    rules: { 'no-restricted-syntax': ['error', bridgeRule, ...literalTextRules] },
  },
  {
    files: ['lib/host/**'],
    rules: { 'no-restricted-syntax': 'off' },
  },
  {
    files: ['lib/**/*.ts', 'lab/**/*.ts'],
    ignores: ['lib/**/*.test.ts', 'lab/**/*.test.ts'],
    rules: {
      'no-restricted-imports': ['error', { paths: [{ name: 'react', message: 'ui/lib holds services without React' }] }],
    },
  },
);
