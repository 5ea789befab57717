// A help body as the drawer shows it: its lists as bulleted lists with the
// bullets in the accent colour, every other run of lines as one paragraph
// whose line breaks (and leading spaces) show. The split is splitHelpBody's.
import { splitHelpBody } from '../../lib/pageHelp';

export function PageHelpText({ body }: { body: string }) {
  return (
    <div className="flex flex-col gap-2 text-sm leading-relaxed">
      {splitHelpBody(body).map((block, i) =>
        block.kind === 'list' ? (
          <ul key={i} className="flex list-disc flex-col gap-1 pl-5 marker:text-orva-accent">
            {block.items.map((item, j) => (
              <li key={j}>{item}</li>
            ))}
          </ul>
        ) : (
          <p key={i} className="whitespace-pre-wrap">
            {block.lines.join('\n')}
          </p>
        ),
      )}
    </div>
  );
}
