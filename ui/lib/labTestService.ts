// The lab's test catalogue in the local database and the history of stored
// runs. The nine built-in definitions are rewritten at every database open.
import { getDb } from './db';
import { sql } from './db/sql';
import type { LabRunnerKind, LabRunSummary, LabTestCategory, LabTestDefinition, LabTestIcon } from './labTypes';
import { getCurrentUserId } from './persistence';

export interface LabTestDefinitionRow {
  id: string;
  sortOrder: number;
  category: LabTestCategory;
  runner: LabRunnerKind;
  durationEstimate: string;
  icon: LabTestIcon;
  nameEn: string;
  nameNb: string;
  summaryEn: string;
  summaryNb: string;
  detailsEn: string;
  detailsNb: string;
  whatItMeasuresEn: string;
  whatItMeasuresNb: string;
  prerequisitesEn: string;
  prerequisitesNb: string;
}

/** The built-in catalogue, in seeding order. */
export const LAB_TEST_DEFINITIONS: readonly LabTestDefinitionRow[] = [
  {
    id: 'compression-savings',
    sortOrder: 100,
    category: 'compression',
    runner: 'in-app',
    durationEstimate: '~30s',
    icon: 'sliders-horizontal',
    nameEn: 'TRELM compression savings',
    nameNb: 'TRELM kompresjon-besparelse',
    summaryEn:
      'Runs a ten-turn conversation through TRELM and reports the token compression of every turn, proving that longer conversations cost fewer tokens than they would without it.',
    summaryNb:
      'Kjører en samtale på ti turer gjennom TRELM og rapporterer tokenkompresjonen for hver tur, som viser at lange samtaler koster færre tokens enn de ellers ville gjort.',
    detailsEn: [
      'Each turn reads five response headers from the proxy:',
      '• X-Orva-Tokens-Before: prompt tokens before compression\n• X-Orva-Tokens-After: prompt tokens after compression\n• X-Orva-Tokens-Saved: the difference\n• X-Orva-Compression-Ratio: the share of tokens removed\n• X-Orva-Recall-Count: memories recalled for the turn',
      'Verdict: passed when the average compression ratio of the late turns is at least 30 %.',
      'Early turns compress little because there is little history; from the fifth turn on the ratio usually lies between 30 % and 70 %.',
    ].join('\n\n'),
    detailsNb: [
      'Hver tur leser fem svarhoder fra proxyen:',
      '• X-Orva-Tokens-Before: prompt-tokens før kompresjon\n• X-Orva-Tokens-After: prompt-tokens etter kompresjon\n• X-Orva-Tokens-Saved: differansen\n• X-Orva-Compression-Ratio: andelen tokens som ble fjernet\n• X-Orva-Recall-Count: minner hentet for turen',
      'Vurdering: bestått når gjennomsnittlig kompresjonsgrad for de siste turene er minst 30 %.',
      'De første turene komprimeres lite fordi historikken er kort; fra femte tur ligger graden vanligvis mellom 30 % og 70 %.',
    ].join('\n\n'),
    whatItMeasuresEn: 'Compression ratio · Tokens saved · Recall count · Latency per turn',
    whatItMeasuresNb: 'Kompresjonsgrad · Tokens spart · Antall minner hentet · Svartid per tur',
    prerequisitesEn: 'Signed in · Models loaded from the catalogue · About ten real model calls (costs cents)',
    prerequisitesNb: 'Innlogget · Modeller lastet fra katalogen · Omtrent ti ekte modellkall (koster øre)',
  },
  {
    id: 'o1-token-bounded',
    sortOrder: 200,
    category: 'compression',
    runner: 'in-app',
    durationEstimate: '~90s',
    icon: 'flask-conical',
    nameEn: 'O(1) token-bounded proof',
    nameNb: 'O(1) token-bevis',
    summaryEn:
      'Sends thirty turns of linearly growing facts and shows that the compressed prompt stays bounded while the raw history keeps growing.',
    summaryNb:
      'Sender tretti turer med lineært voksende fakta og viser at den komprimerte prompten holder seg begrenset mens den rå historikken fortsetter å vokse.',
    detailsEn: [
      'The proof: tokens before compression grow with every turn, while compressed tokens level off after the first turns.',
      'Verdict: passed when the average compressed-token count of the late turns is at most 1.5 times that of the early turns.',
      'A client that sends the whole history every time would reach about 4 times the early average over thirty turns.',
    ].join('\n\n'),
    detailsNb: [
      'Beviset: tokens før kompresjon vokser for hver tur, mens komprimerte tokens flater ut etter de første turene.',
      'Vurdering: bestått når gjennomsnittlig antall komprimerte tokens i de siste turene er høyst 1,5 ganger gjennomsnittet i de første.',
      'En klient som sender hele historikken hver gang, ville nå omtrent 4 ganger det tidlige gjennomsnittet over tretti turer.',
    ].join('\n\n'),
    whatItMeasuresEn: 'Compressed-token growth ratio · Original-token growth ratio · Recall count over turns',
    whatItMeasuresNb: 'Vekstfaktor for komprimerte tokens · Vekstfaktor for opprinnelige tokens · Antall minner hentet over turer',
    prerequisitesEn: 'Signed in · About thirty real calls · A fast or budget model advised',
    prerequisitesNb: 'Innlogget · Omtrent tretti ekte kall · En rask modell eller budsjettmodell anbefales',
  },
  {
    id: 'memory-bounds-proof',
    sortOrder: 220,
    category: 'memory',
    runner: 'in-app',
    durationEstimate: '~2-3 min',
    icon: 'flask-conical',
    nameEn: 'TRELM memory bounds proof',
    nameNb: 'TRELM minne-bounds-bevis',
    summaryEn:
      "Runs fifty turns and plots the proxy's memory index size, its pinned facts and the per-session memory, showing that all three level off.",
    summaryNb:
      'Kjører femti turer og tegner proxyens minneindeks, festede fakta og minne per økt, og viser at alle tre flater ut.',
    detailsEn: [
      'Each turn reads the three memory headers of the proxy: the size of the oracle index, the number of pinned facts and the memory used by the session in kilobytes.',
      'Verdict: passed when, for each of the three, the late average is at most 1.5 times the early average.',
      'A proxy that does not send the memory headers gets a clear verdict saying so instead of a silent failure.',
    ].join('\n\n'),
    detailsNb: [
      'Hver tur leser proxyens tre minnehoder: størrelsen på orakelindeksen, antall festede fakta og minnet økten bruker, i kilobyte.',
      'Vurdering: bestått når det sene gjennomsnittet for hver av de tre er høyst 1,5 ganger det tidlige.',
      'En proxy som ikke sender minnehodene, får en tydelig vurdering som sier det, i stedet for en stille feil.',
    ].join('\n\n'),
    whatItMeasuresEn: 'Oracle index plateau · Pinned facts plateau · Per-session memory-KB plateau',
    whatItMeasuresNb: 'Platå for orakelindeks · Platå for festede fakta · Platå for minne-KB per økt',
    prerequisitesEn: 'Signed in · A proxy that sends the memory headers · About fifty real calls',
    prerequisitesNb: 'Innlogget · En proxy som sender minnehodene · Omtrent femti ekte kall',
  },
  {
    id: 'ab-cost-savings',
    sortOrder: 270,
    category: 'compression',
    runner: 'in-app',
    durationEstimate: '~60s',
    icon: 'sliders-horizontal',
    nameEn: 'A/B cost savings (real)',
    nameNb: 'A/B kost-besparelse (ekte)',
    summaryEn:
      'Sends the same eight-turn prompt once with TRELM active and once with it bypassed, and compares what the two runs really cost.',
    summaryNb:
      'Sender den samme prompten på åtte turer én gang med TRELM aktiv og én gang forbi TRELM, og sammenligner hva de to kjøringene faktisk kostet.',
    detailsEn: [
      'Run A goes through compression as usual. Run B sends the bypass request header, so the proxy forwards the full history.',
      'The customer-charge header of every turn is summed per run and the two totals are compared.',
      'The bypass run usually costs about twice the list price of the compressed run.',
    ].join('\n\n'),
    detailsNb: [
      'Kjøring A går gjennom kompresjon som vanlig. Kjøring B sender forbikoblingshodet, så proxyen videresender hele historikken.',
      'Kundebelastningshodet for hver tur summeres per kjøring, og de to summene sammenlignes.',
      'Kjøringen forbi TRELM koster vanligvis omtrent det dobbelte av listeprisen for den komprimerte kjøringen.',
    ].join('\n\n'),
    whatItMeasuresEn: 'Real customer-charge with vs without TRELM · Measured savings (USD) · Latency delta',
    whatItMeasuresNb: 'Faktisk kundebelastning med og uten TRELM · Målt besparelse (USD) · Forskjell i svartid',
    prerequisitesEn: 'Signed in · A proxy that honours the bypass header · About sixteen real calls',
    prerequisitesNb: 'Innlogget · En proxy som respekterer forbikoblingshodet · Omtrent seksten ekte kall',
  },
  {
    id: 'first-turn-billing',
    sortOrder: 250,
    category: 'billing',
    runner: 'in-app',
    durationEstimate: '~5s',
    icon: 'target',
    nameEn: 'First-turn billing integrity',
    nameNb: 'Førsteturs-billing-integritet',
    summaryEn:
      'Sends one fresh turn and checks that the billing headers are present from the very first message, with a clean 60/40 split of the saving.',
    summaryNb:
      'Sender én ny tur og sjekker at faktureringshodene finnes fra aller første melding, med en ren 60/40-fordeling av besparelsen.',
    detailsEn: [
      'The four billing headers are read and compared with their expected values:',
      "• the customer charge\n• the gross saving\n• the customer's share (60 %)\n• OrvaCo's share (40 %)",
      'The two shares must add up to the gross saving within 0.0001 USD, and the answer must carry a request id that ties it to the proxy’s records.',
    ].join('\n\n'),
    detailsNb: [
      'De fire faktureringshodene leses og sammenlignes med forventede verdier:',
      '• kundebelastningen\n• bruttobesparelsen\n• kundens andel (60 %)\n• OrvaCos andel (40 %)',
      'De to andelene må til sammen utgjøre bruttobesparelsen innenfor 0,0001 USD, og svaret må ha en forespørsels-ID som knytter det til proxyens logger.',
    ].join('\n\n'),
    whatItMeasuresEn: '60/40 split integrity · Header presence · Sub-cent precision · Request ID correlation',
    whatItMeasuresNb: 'Riktig 60/40-fordeling · Hoder til stede · Presisjon under én cent · Sammenheng med forespørsels-ID',
    prerequisitesEn: 'Signed in · One real call',
    prerequisitesNb: 'Innlogget · Ett ekte kall',
  },
  {
    id: 'cross-session-isolation',
    sortOrder: 350,
    category: 'security',
    runner: 'in-app',
    durationEstimate: '~15s',
    icon: 'zap',
    nameEn: 'Cross-session isolation',
    nameNb: 'Kryss-sesjons-isolasjon',
    summaryEn: 'Plants a code word in session A and checks that a fresh session B can never recall it.',
    summaryNb: 'Planter et kodeord i økt A og sjekker at en ny økt B aldri kan hente det fram.',
    detailsEn: [
      'Method:',
      '• start session A and plant a random code word\n• ask session A for the word, to show it was retained\n• start a fresh session B with a new session id\n• ask session B for the word\n• check the answer and the recall count of session B',
      'A leak would mean that memories of one conversation reach another, which must never happen.',
      'A proxy that ignores the session header gives an inconclusive verdict rather than a pass.',
    ].join('\n\n'),
    detailsNb: [
      'Metode:',
      '• start økt A og plant et tilfeldig kodeord\n• spør økt A etter ordet, for å vise at det ble husket\n• start en ny økt B med ny økt-ID\n• spør økt B etter ordet\n• sjekk svaret og antall minner hentet i økt B',
      'En lekkasje ville bety at minner fra én samtale når en annen, noe som aldri skal skje.',
      'En proxy som ignorerer økthodet, gir en uavklart vurdering i stedet for bestått.',
    ].join('\n\n'),
    whatItMeasuresEn: 'Session-A retention · Session-B leak detection · Recall count in fresh session',
    whatItMeasuresNb: 'Lagring i økt A · Lekkasjesjekk i økt B · Antall minner hentet i ny økt',
    prerequisitesEn: 'Signed in · About three real calls',
    prerequisitesNb: 'Innlogget · Omtrent tre ekte kall',
  },
  {
    id: 'recall-accuracy',
    sortOrder: 400,
    category: 'accuracy',
    runner: 'in-app',
    durationEstimate: '~60s',
    icon: 'target',
    nameEn: 'Recall accuracy (real)',
    nameNb: 'Recall-nøyaktighet (ekte)',
    summaryEn: 'Plants eight facts, buries them under filler turns, then asks for them and scores the correct answers.',
    summaryNb: 'Planter åtte fakta, begraver dem under fylltekst, spør så etter dem og teller de riktige svarene.',
    detailsEn: [
      'Three phases:',
      '• plant: eight turns, each stating one fact\n• bury: six filler turns on other topics\n• ask: eight questions, one per fact',
      'Verdict: passed when at least 6 of the 8 facts come back correctly (75 %).',
    ].join('\n\n'),
    detailsNb: [
      'Tre faser:',
      '• plant: åtte turer som hver sier ett faktum\n• begrav: seks fyllturer om andre emner\n• spør: åtte spørsmål, ett per faktum',
      'Vurdering: bestått når minst 6 av de 8 faktaene kommer riktig tilbake (75 %).',
    ].join('\n\n'),
    whatItMeasuresEn: 'Facts recalled / 8 · Recall accuracy % · Avg X-Orva-Recall-Count during questions',
    whatItMeasuresNb: 'Fakta hentet / 8 · Treffsikkerhet % · Snitt av X-Orva-Recall-Count under spørsmålene',
    prerequisitesEn: 'Signed in · About 22 real calls (8 + 6 + 8)',
    prerequisitesNb: 'Innlogget · Omtrent 22 ekte kall (8 + 6 + 8)',
  },
  {
    id: 'trelm-health-check',
    sortOrder: 300,
    category: 'health',
    runner: 'http-probe',
    durationEstimate: '~5s',
    icon: 'zap',
    nameEn: 'TRELM health-check',
    nameNb: 'TRELM helsesjekk',
    summaryEn: 'A quick smoke test of the proxy that needs no external script.',
    summaryNb: 'En rask røyktest av proxyen som ikke trenger noe eksternt skript.',
    detailsEn: [
      "The probe calls the proxy's health address, or its root when there is none, and reports:",
      "• the HTTP status\n• the round-trip latency\n• the length of the body\n• the proxy's own response headers",
      'Use it first when chats fail, to tell a proxy outage from a problem with the account or the model.',
    ].join('\n\n'),
    detailsNb: [
      'Sjekken kaller proxyens helseadresse, eller rotadressen når den mangler, og rapporterer:',
      '• HTTP-statusen\n• svartiden tur–retur\n• lengden på svaret\n• proxyens egne svarhoder',
      'Bruk den først når samtaler feiler, for å skille et proxybrudd fra et problem med kontoen eller modellen.',
    ].join('\n\n'),
    whatItMeasuresEn: 'HTTP status · Round-trip latency · TLS · Auth-header echoing',
    whatItMeasuresNb: 'HTTP-status · Svartid tur–retur · TLS · Ekko av autentiseringshode',
    prerequisitesEn: 'Signed in · The configured proxy address reachable',
    prerequisitesNb: 'Innlogget · Den konfigurerte proxyadressen kan nås',
  },
  {
    id: 'token-estimate',
    sortOrder: 400,
    category: 'estimation',
    runner: 'token-estimate',
    durationEstimate: 'instant',
    icon: 'sliders-horizontal',
    nameEn: 'Token & cost estimate',
    nameNb: 'Token- og kostnadsestimat',
    summaryEn: 'Shows how many tokens a prompt costs on every available model and what compression changes.',
    summaryNb: 'Viser hvor mange tokens en prompt koster på hver tilgjengelige modell, og hva kompresjon endrer.',
    detailsEn: [
      'The estimate is made on this machine; no request leaves it.',
      'For each model it shows:\n• the tokens before compression\n• the tokens after a typical 60 % compression\n• the cost difference at the model’s prices',
    ].join('\n\n'),
    detailsNb: [
      'Estimatet lages på denne maskinen; ingen forespørsel sendes ut.',
      'For hver modell vises:\n• tokens før kompresjon\n• tokens etter en typisk kompresjon på 60 %\n• kostnadsforskjellen med modellens priser',
    ].join('\n\n'),
    whatItMeasuresEn: 'Token count · Cost per model · Compression delta · Budget recommendation',
    whatItMeasuresNb: 'Antall tokens · Kostnad per modell · Kompresjonsforskjell · Budsjettanbefaling',
    prerequisitesEn: 'Models loaded from the catalogue',
    prerequisitesNb: 'Modeller lastet fra katalogen',
  },
];

/**
 * Rewrites the built-in rows and hides rows of the retired "node-script"
 * kind. Statements run one after another; a failure reaches the database open.
 */
export async function seedLabTestDefinitions(): Promise<void> {
  const db = await getDb();
  await db.execute(sql`UPDATE lab_test_definitions SET enabled = 0 WHERE runner = 'node-script'`);
  for (const d of LAB_TEST_DEFINITIONS) {
    await db.execute(sql`INSERT OR REPLACE INTO lab_test_definitions (
        id, sort_order, category, runner, host_command, script_path_key, duration_estimate, icon,
        name_en, name_nb, summary_en, summary_nb, details_en, details_nb,
        what_it_measures_en, what_it_measures_nb, prerequisites_en, prerequisites_nb, enabled
      ) VALUES (
        ${d.id}, ${d.sortOrder}, ${d.category}, ${d.runner}, ${null}, ${null}, ${d.durationEstimate}, ${d.icon},
        ${d.nameEn}, ${d.nameNb}, ${d.summaryEn}, ${d.summaryNb}, ${d.detailsEn}, ${d.detailsNb},
        ${d.whatItMeasuresEn}, ${d.whatItMeasuresNb}, ${d.prerequisitesEn}, ${d.prerequisitesNb}, ${1}
      )`);
  }
}

interface DefinitionRow {
  id: string;
  sort_order: number | null;
  category: string;
  runner: string;
  duration_estimate: string | null;
  icon: string | null;
  name_en: string;
  name_nb: string;
  summary_en: string;
  summary_nb: string;
  details_en: string;
  details_nb: string;
  what_it_measures_en: string | null;
  what_it_measures_nb: string | null;
  prerequisites_en: string | null;
  prerequisites_nb: string | null;
  enabled: number | null;
}

/** The enabled definitions in `language` ("nb", else English), by `sort_order`. */
export async function getLabTests(language: string): Promise<LabTestDefinition[]> {
  const db = await getDb();
  const rows = await db.select<DefinitionRow>(sql`SELECT id, sort_order, category, runner, duration_estimate, icon,
      name_en, name_nb, summary_en, summary_nb, details_en, details_nb,
      what_it_measures_en, what_it_measures_nb, prerequisites_en, prerequisites_nb, enabled
    FROM lab_test_definitions WHERE enabled = 1 ORDER BY sort_order`);
  const nb = language === 'nb';
  return rows.map((r) => ({
    id: r.id,
    sortOrder: r.sort_order ?? 0,
    category: r.category,
    runner: r.runner,
    durationEstimate: r.duration_estimate,
    icon: r.icon ?? 'flask-conical',
    name: nb ? r.name_nb : r.name_en,
    summary: nb ? r.summary_nb : r.summary_en,
    details: nb ? r.details_nb : r.details_en,
    whatItMeasures: nb ? r.what_it_measures_nb : r.what_it_measures_en,
    prerequisites: nb ? r.prerequisites_nb : r.prerequisites_en,
    enabled: r.enabled === 1,
  }));
}

const PREVIEW_LENGTH = 120;

/** A stored run's summary; a `result_json` that does not parse or lacks members keeps the defaults. */
export function summariseRun(row: { id: string; test_type: string; run_at: string; result_json: string }): LabRunSummary {
  const summary: LabRunSummary = {
    id: row.id,
    testType: row.test_type,
    runAt: row.run_at,
    ok: true,
    durationMs: null,
    preview: String(row.result_json ?? '').slice(0, PREVIEW_LENGTH),
  };
  let parsed: unknown;
  try {
    parsed = JSON.parse(row.result_json);
  } catch {
    return summary;
  }
  if (typeof parsed === 'object' && parsed !== null) {
    const p = parsed as { ok?: unknown; durationMs?: unknown; output?: unknown };
    if (typeof p.ok === 'boolean') summary.ok = p.ok;
    if (typeof p.durationMs === 'number') summary.durationMs = p.durationMs;
    if (typeof p.output === 'string') summary.preview = p.output.slice(0, PREVIEW_LENGTH);
  }
  return summary;
}

/** The signed-in user's newest runs of one test, newest first; empty when nobody is signed in. */
export async function listRecentRuns(testId: string, limit = 10): Promise<LabRunSummary[]> {
  const userId = await getCurrentUserId();
  if (!userId) return [];
  const db = await getDb();
  const rows = await db.select<{ id: string; test_type: string; run_at: string; result_json: string }>(
    sql`SELECT id, test_type, run_at, result_json FROM lab_results
        WHERE user_id = ${userId} AND test_type = ${testId} ORDER BY run_at DESC LIMIT ${limit}`,
  );
  return rows.map(summariseRun);
}
