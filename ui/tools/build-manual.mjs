// Writes the user manual, one Markdown file per language, from the page-help
// table (ui/lib/pageHelp/). The manual is a build product beside the
// program, not part of the embedded web assets.
//
// Usage: node tools/build-manual.mjs [--out DIR]
//   DIR defaults to build/manual at the top of the repository; the files are
//   user-manual.en.md and user-manual.nb.md.
//
// The table's modules are loaded with the TypeScript compiler's transpile API
// alone: they may import each other, never a package or any other module, so
// the manual needs neither the page's build nor its configuration.
import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const uiRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const moduleRoot = join(uiRoot, 'lib', 'pageHelp');

const USAGE = 'usage: node tools/build-manual.mjs [--out DIR]';

function parseArgs(argv) {
  let out = resolve(uiRoot, '..', 'build', 'manual');
  for (let i = 0; i < argv.length; i++) {
    if (argv[i] !== '--out') throw new Error(`unknown argument ${argv[i]} (${USAGE})`);
    if (!argv[i + 1]) throw new Error(`--out needs a folder (${USAGE})`);
    out = resolve(argv[++i]);
  }
  return { out };
}

/** Loads a module of the table's folder as CommonJS, following its relative imports inside that folder. */
function createLoader() {
  const cache = new Map();
  const load = (file) => {
    const cached = cache.get(file);
    if (cached) return cached.exports;
    const source = readFileSync(file, 'utf8');
    const { outputText, diagnostics } = ts.transpileModule(source, {
      fileName: file,
      reportDiagnostics: true,
      compilerOptions: { module: ts.ModuleKind.CommonJS, target: ts.ScriptTarget.ES2022, verbatimModuleSyntax: false },
    });
    if (diagnostics?.length) {
      const text = diagnostics.map((d) => ts.flattenDiagnosticMessageText(d.messageText, '\n')).join('\n');
      throw new Error(`${relative(uiRoot, file)} does not compile:\n${text}`);
    }
    const module = { exports: {} };
    cache.set(file, module);
    const require = (specifier) => {
      const target = specifier.startsWith('./') ? resolve(dirname(file), specifier + '.ts') : null;
      if (!target || dirname(target) !== moduleRoot || !existsSync(target)) {
        throw new Error(
          `${relative(uiRoot, file)} imports "${specifier}" at run time; the page-help modules may import only each other`,
        );
      }
      return load(target);
    };
    new Function('exports', 'require', 'module', outputText)(module.exports, require, module);
    return module.exports;
  };
  return load;
}

try {
  const { out } = parseArgs(process.argv.slice(2));
  const { renderManual, MANUAL_LANGUAGES } = createLoader()(join(moduleRoot, 'manual.ts'));
  const { version } = JSON.parse(readFileSync(join(uiRoot, 'package.json'), 'utf8'));
  mkdirSync(out, { recursive: true });
  for (const language of MANUAL_LANGUAGES) {
    const file = join(out, `user-manual.${language}.md`);
    writeFileSync(file, renderManual(language, { version }));
    console.log(file);
  }
} catch (e) {
  console.error(`build-manual: ${e instanceof Error ? e.message : String(e)}`);
  process.exit(1);
}
