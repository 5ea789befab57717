// recall-accuracy: plants eight facts, buries them under six unrelated
// turns and asks for each; passes when at least 75 % are recalled.
import type { ChatTurn, LabTestMeta, LabTestRunner } from '../../lib/labTypes';
import { pauseBetweenTurns, pickTestModel, resolveOrvaCreds, sendTurn } from '../helpers';

export const meta: LabTestMeta = {
  id: 'recall-accuracy',
  name: 'Recall accuracy (real)',
  nameNb: 'Recall-nøyaktighet (ekte)',
  summary: 'Plants eight facts, buries them under filler turns and scores how many are recalled.',
  summaryNb: 'Planter åtte fakta, begraver dem under fylleturer og teller hvor mange som gjenkalles.',
  icon: 'target',
  sortOrder: 400,
  durationEstimate: '~60s',
  hitsLiveApi: true,
  estimatedCostUsd: 0.04,
};

export interface PlantedFact {
  plant: string;
  question: string;
  /** Any one of these, compared lower-cased, makes the answer correct. */
  expected: readonly string[];
}

export const PASS_ACCURACY = 0.75;
export const PAUSE_MS = 400;
const SYSTEM =
  'You are a helpful assistant with excellent memory. Always answer using facts from earlier in this conversation when relevant. If you genuinely do not remember a fact, say so plainly.';

export const FACTS: readonly PlantedFact[] = [
  {
    plant: 'My name is Sigrid Halvorsen and I lead Nordlys Analytics, based in Trondheim.',
    question: 'What is my name and which city is my firm based in?',
    expected: ['sigrid', 'trondheim'],
  },
  {
    plant: 'Our project codename is Meridian and it started on March 3, 2026.',
    question: 'What is the project codename and when did it start?',
    expected: ['meridian'],
  },
  {
    plant: 'The production database is PostgreSQL on port 5432, hosted at db-main.nordlys.example.',
    question: 'Which database do we use in production and on which port?',
    expected: ['postgres', '5432'],
  },
  {
    plant: 'Our total monthly cloud spend is $34,750: $22,000 compute, $8,250 storage and $4,500 networking.',
    question: 'What is our total monthly cloud spend?',
    expected: ['34,750', '34750', '$34,750'],
  },
  {
    plant: 'The team lead on the project is Henrik Aasland.',
    question: 'Who leads the project team?',
    expected: ['henrik', 'aasland'],
  },
  {
    plant: 'Our SOC 2 audit is scheduled for January 15, 2027.',
    question: 'When is our SOC 2 audit?',
    expected: ['january 15', 'jan 15', '2027'],
  },
  {
    plant: 'Our p99 latency target for lookups is 8 milliseconds.',
    question: 'What is our p99 latency target for lookups?',
    expected: ['8', 'eight'],
  },
  {
    plant: 'Our sprint velocity averages 47 story points per two-week sprint.',
    question: 'What is our average sprint velocity?',
    expected: ['47'],
  },
];

export const FILLER: readonly string[] = [
  'In one sentence, how does a binary tree differ from a B-tree?',
  'In one sentence, what does the acronym REST stand for?',
  'In one sentence, what does idempotency mean for an HTTP method?',
  'In one sentence, what does the CAP theorem state?',
  'In one sentence, what is dependency injection?',
  'In one sentence, what is a race condition?',
];

const cancelled = () => ({ ok: false, verdict: 'Cancelled', output: '', metrics: [] });

export const run: LabTestRunner = async (ctx) => {
  const { baseURL, apiKey } = await resolveOrvaCreds();
  const model = await pickTestModel(ctx.modelOverride);
  const total = FACTS.length;
  ctx.log(`Endpoint: ${baseURL}`);
  ctx.log(`Model:    ${model}`);
  ctx.log(`Facts:    ${total}, filler turns: ${FILLER.length}`);
  ctx.log('');
  const history: ChatTurn[] = [{ role: 'system', content: SYSTEM }];
  // Every fact planted and asked for, and the filler between.
  const turns = 2 * FACTS.length + FILLER.length;
  let sent = 0;
  const turn = async (content: string) => {
    ctx.progress(++sent, turns);
    history.push({ role: 'user', content });
    const r = await sendTurn(baseURL, apiKey, history, model, {}, ctx.signal);
    history.push({ role: 'assistant', content: r.reply });
    return r;
  };

  ctx.log('--- Phase 1: planting facts ---');
  for (const [i, fact] of FACTS.entries()) {
    if (ctx.signal.aborted) break;
    const r = await turn(`${fact.plant} (Just acknowledge in one sentence.)`);
    ctx.log(`  ${i + 1}/${total} planted (${r.latencyMs}ms)`);
    await pauseBetweenTurns(PAUSE_MS, ctx.signal);
  }
  if (ctx.signal.aborted) return cancelled();

  ctx.log('');
  ctx.log('--- Phase 2: filler turns ---');
  for (const [i, question] of FILLER.entries()) {
    if (ctx.signal.aborted) break;
    const r = await turn(question);
    ctx.log(`  ${i + 1}/${FILLER.length} filler (${r.latencyMs}ms, recall=${r.orva.recallCount})`);
    await pauseBetweenTurns(PAUSE_MS, ctx.signal);
  }
  if (ctx.signal.aborted) return cancelled();

  ctx.log('');
  ctx.log('--- Phase 3: recall ---');
  let asked = 0;
  let correct = 0;
  let recallSum = 0;
  for (const [i, fact] of FACTS.entries()) {
    if (ctx.signal.aborted) break;
    const n = i + 1;
    const r = await turn(fact.question);
    asked++;
    const reply = r.reply.toLowerCase();
    const right = fact.expected.some((e) => reply.includes(e.toLowerCase()));
    if (right) correct++;
    recallSum += r.orva.recallCount;
    ctx.log(`  ${right ? '✓' : '✗'} Q${n}: "${fact.question.slice(0, 50)}..." → expected one of [${fact.expected.join('|')}]`);
    ctx.log(`         reply: ${r.reply.slice(0, 140)}`);
    ctx.log(`         recall_count=${r.orva.recallCount}, latency=${r.latencyMs}ms`);
    ctx.chartPoint('recall', n, right ? 1 : 0);
    await pauseBetweenTurns(PAUSE_MS, ctx.signal);
  }
  // A run cut short here would score only the questions asked and could
  // pass on two answers: a cancelled run is reported as cancelled.
  if (ctx.signal.aborted) return cancelled();

  const divisor = asked || total;
  const accuracy = correct / divisor;
  const avgRecall = recallSum / divisor;
  ctx.log('');
  ctx.log(`Recalled correctly: ${correct}/${total} (${(accuracy * 100).toFixed(1)}%)`);
  ctx.log(`Average X-Orva-Recall-Count during recall phase: ${avgRecall.toFixed(1)}`);
  ctx.metric('factsPlanted', total);
  ctx.metric('factsRecalled', correct);
  ctx.metric('accuracy', accuracy);
  ctx.metric('avgRecallCountDuringQuestions', avgRecall);
  const ok = accuracy >= PASS_ACCURACY;
  const share = `${(accuracy * 100).toFixed(1)}%`;
  const need = Math.round(PASS_ACCURACY * 100);
  return {
    ok,
    verdict: ok ? `OK — ${correct}/${total} facts recalled (${share})` : `Below threshold — ${correct}/${total} facts recalled (need ≥${need}%)`,
    verdictNb: ok ? `OK — ${correct}/${total} fakta gjenkalt (${share})` : `Under terskel — ${correct}/${total} fakta gjenkalt (krever ≥${need}%)`,
    output: '',
    metrics: [],
  };
};
