// Lint rules that keep the page's layers apart:
//   ui/lib (services, no React) → ui/store → ui/views → ui/shell
// and only ui/lib/host/ touches the web-view bridge.
import tseslint from 'typescript-eslint';
import importPlugin from 'eslint-plugin-import';

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**', 'coverage/**'] },
  ...tseslint.configs.recommended,
  {
    files: ['**/*.ts', '**/*.tsx'],
    plugins: { import: importPlugin },
    settings: { 'import/resolver': { node: { extensions: ['.ts', '.tsx', '.js'] } } },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
      'import/no-restricted-paths': [
        'error',
        {
          basePath: import.meta.dirname,
          zones: [
            { target: './lib', from: ['./store', './views', './shell'], message: 'ui/lib must not depend on stores or views' },
            { target: './store', from: ['./views', './shell'], message: 'stores must not depend on views' },
            { target: './views', from: './shell', message: 'views must not depend on the shell' },
          ],
        },
      ],
      'no-restricted-syntax': [
        'error',
        {
          selector: "MemberExpression[property.name='webkit']",
          message: 'Only ui/lib/host/ talks to the web-view bridge.',
        },
      ],
    },
  },
  {
    files: ['lib/host/**'],
    rules: { 'no-restricted-syntax': 'off' },
  },
  {
    files: ['lib/**/*.ts'],
    ignores: ['lib/**/*.test.ts'],
    rules: {
      'no-restricted-imports': ['error', { paths: [{ name: 'react', message: 'ui/lib holds services without React' }] }],
    },
  },
);
