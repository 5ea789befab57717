// Built-in lab tests in both interface languages: the nine definitions that
// every database open writes to `lab_test_definitions`, in seeding order.
// Both languages describe the same test; `details` is plain text of several
// paragraphs, with lines beginning with "• ".
import type { LabRunnerKind, LabTestCategory, LabTestIcon } from './labTypes';

interface LabTestTexts {
  name: string;
  summary: string;
  details: string;
  /** Items separated by " · ". */
  whatItMeasures: string;
  /** Items separated by " · ". */
  prerequisites: string;
}

export interface BuiltInLabTest {
  id: string;
  /** Lower first. */
  sortOrder: number;
  category: LabTestCategory;
  runner: LabRunnerKind;
  durationEstimate: string;
  icon: LabTestIcon;
  en: LabTestTexts;
  nb: LabTestTexts;
}

/** The built-in catalogue, in seeding order. */
export const LAB_TEST_DEFINITIONS: readonly BuiltInLabTest[] = [
  {
    id: 'compression-savings',
    sortOrder: 100,
    category: 'compression',
    runner: 'in-app',
    durationEstimate: '~30s',
    icon: 'sliders-horizontal',
    en: {
      name: 'TRELM compression savings',
      summary: 'Runs a ten-turn conversation through TRELM and reports the token compression of every turn, proving that longer conversations cost fewer tokens than they would without it.',
      details: [
        'Each turn reads five response headers from the proxy:',
        '• X-Orva-Original-Tokens: prompt tokens before compression\n• X-Orva-Compressed-Tokens: prompt tokens after compression\n• X-Orva-Tokens-Saved: the difference\n• X-Orva-Compression-Ratio: the share of tokens removed\n• X-Orva-Recall-Count: memories recalled for the turn',
        'Verdict: passed when the average compression ratio of the late turns is at least 30 %.',
        'Early turns compress little because there is little history; from the fifth turn on the ratio usually lies between 30 % and 70 %.',
      ].join('\n\n'),
      whatItMeasures: 'Compression ratio · Tokens saved · Recall count · Latency per turn',
      prerequisites: 'Signed in · Models loaded from the catalogue · About ten real model calls (costs cents)',
    },
    nb: {
      name: 'TRELM kompresjon-besparelse',
      summary: 'Kjører en samtale på ti turer gjennom TRELM og rapporterer tokenkompresjonen for hver tur, som viser at lange samtaler koster færre tokens enn de ellers ville gjort.',
      details: [
        'Hver tur leser fem svarhoder fra proxyen:',
        '• X-Orva-Original-Tokens: prompt-tokens før kompresjon\n• X-Orva-Compressed-Tokens: prompt-tokens etter kompresjon\n• X-Orva-Tokens-Saved: differansen\n• X-Orva-Compression-Ratio: andelen tokens som ble fjernet\n• X-Orva-Recall-Count: minner hentet for turen',
        'Vurdering: bestått når gjennomsnittlig kompresjonsgrad for de siste turene er minst 30 %.',
        'De første turene komprimeres lite fordi historikken er kort; fra femte tur ligger graden vanligvis mellom 30 % og 70 %.',
      ].join('\n\n'),
      whatItMeasures: 'Kompresjonsgrad · Tokens spart · Antall minner hentet · Svartid per tur',
      prerequisites: 'Innlogget · Modeller lastet fra katalogen · Omtrent ti ekte modellkall (koster øre)',
    },
  },
  {
    id: 'o1-token-bounded',
    sortOrder: 200,
    category: 'compression',
    runner: 'in-app',
    durationEstimate: '~90s',
    icon: 'flask-conical',
    en: {
      name: 'O(1) token-bounded proof',
      summary: 'Sends thirty turns of linearly growing facts and shows that the compressed prompt stays bounded while the raw history keeps growing.',
      details: [
        'The proof: tokens before compression grow with every turn, while compressed tokens level off after the first turns.',
        'Verdict: passed when the average compressed-token count of the late turns is at most 1.5 times that of the early turns.',
        'A client that sends the whole history every time would reach about 4 times the early average over thirty turns.',
      ].join('\n\n'),
      whatItMeasures: 'Compressed-token growth ratio · Original-token growth ratio · Recall count over turns',
      prerequisites: 'Signed in · About thirty real calls · A fast or budget model advised',
    },
    nb: {
      name: 'O(1) token-bevis',
      summary: 'Sender tretti turer med lineært voksende fakta og viser at den komprimerte prompten holder seg begrenset mens den rå historikken fortsetter å vokse.',
      details: [
        'Beviset: tokens før kompresjon vokser for hver tur, mens komprimerte tokens flater ut etter de første turene.',
        'Vurdering: bestått når gjennomsnittlig antall komprimerte tokens i de siste turene er høyst 1,5 ganger gjennomsnittet i de første.',
        'En klient som sender hele historikken hver gang, ville nå omtrent 4 ganger det tidlige gjennomsnittet over tretti turer.',
      ].join('\n\n'),
      whatItMeasures: 'Vekstfaktor for komprimerte tokens · Vekstfaktor for opprinnelige tokens · Antall minner hentet over turer',
      prerequisites: 'Innlogget · Omtrent tretti ekte kall · En rask modell eller budsjettmodell anbefales',
    },
  },
  {
    id: 'memory-bounds-proof',
    sortOrder: 220,
    category: 'memory',
    runner: 'in-app',
    durationEstimate: '~2-3 min',
    icon: 'flask-conical',
    en: {
      name: 'TRELM memory bounds proof',
      summary: "Runs fifty turns and plots the proxy's memory index size, its pinned facts and the per-session memory, showing that all three level off.",
      details: [
        'Each turn reads the three memory headers of the proxy: the size of the oracle index, the number of pinned facts and the memory used by the session in kilobytes.',
        'Verdict: passed when, for each of the three, the late average is at most 1.5 times the early average.',
        'A proxy that does not send the memory headers gets a clear verdict saying so instead of a silent failure.',
      ].join('\n\n'),
      whatItMeasures: 'Oracle index plateau · Pinned facts plateau · Per-session memory-KB plateau',
      prerequisites: 'Signed in · A proxy that sends the memory headers · About fifty real calls',
    },
    nb: {
      name: 'TRELM minne-bounds-bevis',
      summary: 'Kjører femti turer og tegner proxyens minneindeks, festede fakta og minne per økt, og viser at alle tre flater ut.',
      details: [
        'Hver tur leser proxyens tre minnehoder: størrelsen på orakelindeksen, antall festede fakta og minnet økten bruker, i kilobyte.',
        'Vurdering: bestått når det sene gjennomsnittet for hver av de tre er høyst 1,5 ganger det tidlige.',
        'En proxy som ikke sender minnehodene, får en tydelig vurdering som sier det, i stedet for en stille feil.',
      ].join('\n\n'),
      whatItMeasures: 'Platå for orakelindeks · Platå for festede fakta · Platå for minne-KB per økt',
      prerequisites: 'Innlogget · En proxy som sender minnehodene · Omtrent femti ekte kall',
    },
  },
  {
    id: 'ab-cost-savings',
    sortOrder: 270,
    category: 'compression',
    runner: 'in-app',
    durationEstimate: '~60s',
    icon: 'sliders-horizontal',
    en: {
      name: 'A/B cost savings (real)',
      summary: 'Sends the same eight-turn prompt once with TRELM active and once with it bypassed, and compares what the two runs really cost.',
      details: [
        'Run A goes through compression as usual. Run B sends the bypass request header, so the proxy forwards the full history.',
        'The customer-charge header of every turn is summed per run and the two totals are compared.',
        'The bypass run usually costs about twice the list price of the compressed run.',
      ].join('\n\n'),
      whatItMeasures: 'Real customer-charge with vs without TRELM · Measured savings (USD) · Latency delta',
      prerequisites: 'Signed in · A proxy that honours the bypass header · About sixteen real calls',
    },
    nb: {
      name: 'A/B kost-besparelse (ekte)',
      summary: 'Sender den samme prompten på åtte turer én gang med TRELM aktiv og én gang forbi TRELM, og sammenligner hva de to kjøringene faktisk kostet.',
      details: [
        'Kjøring A går gjennom kompresjon som vanlig. Kjøring B sender forbikoblingshodet, så proxyen videresender hele historikken.',
        'Kundebelastningshodet for hver tur summeres per kjøring, og de to summene sammenlignes.',
        'Kjøringen forbi TRELM koster vanligvis omtrent det dobbelte av listeprisen for den komprimerte kjøringen.',
      ].join('\n\n'),
      whatItMeasures: 'Faktisk kundebelastning med og uten TRELM · Målt besparelse (USD) · Forskjell i svartid',
      prerequisites: 'Innlogget · En proxy som respekterer forbikoblingshodet · Omtrent seksten ekte kall',
    },
  },
  {
    id: 'first-turn-billing',
    sortOrder: 250,
    category: 'billing',
    runner: 'in-app',
    durationEstimate: '~5s',
    icon: 'target',
    en: {
      name: 'First-turn billing integrity',
      summary: 'Sends one fresh turn and checks that the billing headers are present from the very first message, with a clean 60/40 split of the saving.',
      details: [
        'The four billing headers are read and compared with their expected values:',
        "• the customer charge\n• the gross saving\n• the customer's share (60 %)\n• OrvaCo's share (40 %)",
        'The two shares must add up to the gross saving within 0.0001 USD, and the answer must carry a request id that ties it to the proxy’s records.',
      ].join('\n\n'),
      whatItMeasures: '60/40 split integrity · Header presence · Sub-cent precision · Request ID correlation',
      prerequisites: 'Signed in · One real call',
    },
    nb: {
      name: 'Førsteturs-billing-integritet',
      summary: 'Sender én ny tur og sjekker at faktureringshodene finnes fra aller første melding, med en ren 60/40-fordeling av besparelsen.',
      details: [
        'De fire faktureringshodene leses og sammenlignes med forventede verdier:',
        '• kundebelastningen\n• bruttobesparelsen\n• kundens andel (60 %)\n• OrvaCos andel (40 %)',
        'De to andelene må til sammen utgjøre bruttobesparelsen innenfor 0,0001 USD, og svaret må ha en forespørsels-ID som knytter det til proxyens logger.',
      ].join('\n\n'),
      whatItMeasures: 'Riktig 60/40-fordeling · Hoder til stede · Presisjon under én cent · Sammenheng med forespørsels-ID',
      prerequisites: 'Innlogget · Ett ekte kall',
    },
  },
  {
    id: 'cross-session-isolation',
    sortOrder: 350,
    category: 'security',
    runner: 'in-app',
    durationEstimate: '~15s',
    icon: 'zap',
    en: {
      name: 'Cross-session isolation',
      summary: 'Plants a code word in session A and checks that a fresh session B can never recall it.',
      details: [
        'Method:',
        '• start session A and plant a random code word\n• ask session A for the word, to show it was retained\n• start a fresh session B with a new session id\n• ask session B for the word\n• check the answer and the recall count of session B',
        'A leak would mean that memories of one conversation reach another, which must never happen.',
        'A proxy that ignores the session header gives an inconclusive verdict rather than a pass.',
      ].join('\n\n'),
      whatItMeasures: 'Session-A retention · Session-B leak detection · Recall count in fresh session',
      prerequisites: 'Signed in · About three real calls',
    },
    nb: {
      name: 'Kryss-sesjons-isolasjon',
      summary: 'Planter et kodeord i økt A og sjekker at en ny økt B aldri kan hente det fram.',
      details: [
        'Metode:',
        '• start økt A og plant et tilfeldig kodeord\n• spør økt A etter ordet, for å vise at det ble husket\n• start en ny økt B med ny økt-ID\n• spør økt B etter ordet\n• sjekk svaret og antall minner hentet i økt B',
        'En lekkasje ville bety at minner fra én samtale når en annen, noe som aldri skal skje.',
        'En proxy som ignorerer økthodet, gir en uavklart vurdering i stedet for bestått.',
      ].join('\n\n'),
      whatItMeasures: 'Lagring i økt A · Lekkasjesjekk i økt B · Antall minner hentet i ny økt',
      prerequisites: 'Innlogget · Omtrent tre ekte kall',
    },
  },
  {
    id: 'recall-accuracy',
    sortOrder: 400,
    category: 'accuracy',
    runner: 'in-app',
    durationEstimate: '~60s',
    icon: 'target',
    en: {
      name: 'Recall accuracy (real)',
      summary: 'Plants eight facts, buries them under filler turns, then asks for them and scores the correct answers.',
      details: [
        'Three phases:',
        '• plant: eight turns, each stating one fact\n• bury: six filler turns on other topics\n• ask: eight questions, one per fact',
        'Verdict: passed when at least 6 of the 8 facts come back correctly (75 %).',
      ].join('\n\n'),
      whatItMeasures: 'Facts recalled / 8 · Recall accuracy % · Avg X-Orva-Recall-Count during questions',
      prerequisites: 'Signed in · About 22 real calls (8 + 6 + 8)',
    },
    nb: {
      name: 'Recall-nøyaktighet (ekte)',
      summary: 'Planter åtte fakta, begraver dem under fylltekst, spør så etter dem og teller de riktige svarene.',
      details: [
        'Tre faser:',
        '• plant: åtte turer som hver sier ett faktum\n• begrav: seks fyllturer om andre emner\n• spør: åtte spørsmål, ett per faktum',
        'Vurdering: bestått når minst 6 av de 8 faktaene kommer riktig tilbake (75 %).',
      ].join('\n\n'),
      whatItMeasures: 'Fakta hentet / 8 · Treffsikkerhet % · Snitt av X-Orva-Recall-Count under spørsmålene',
      prerequisites: 'Innlogget · Omtrent 22 ekte kall (8 + 6 + 8)',
    },
  },
  {
    id: 'trelm-health-check',
    sortOrder: 300,
    category: 'health',
    runner: 'http-probe',
    durationEstimate: '~5s',
    icon: 'zap',
    en: {
      name: 'TRELM health-check',
      summary: 'A quick smoke test of the proxy that needs no external script.',
      details: [
        "The probe calls the proxy's health address, or its root when there is none, and reports:",
        "• the HTTP status\n• the round-trip latency\n• the length of the body\n• the proxy's own response headers",
        'Use it first when chats fail, to tell a proxy outage from a problem with the account or the model.',
      ].join('\n\n'),
      whatItMeasures: 'HTTP status · Round-trip latency · TLS · Auth-header echoing',
      prerequisites: 'Signed in · The configured proxy address reachable',
    },
    nb: {
      name: 'TRELM helsesjekk',
      summary: 'En rask røyktest av proxyen som ikke trenger noe eksternt skript.',
      details: [
        'Sjekken kaller proxyens helseadresse, eller rotadressen når den mangler, og rapporterer:',
        '• HTTP-statusen\n• svartiden tur–retur\n• lengden på svaret\n• proxyens egne svarhoder',
        'Bruk den først når samtaler feiler, for å skille et proxybrudd fra et problem med kontoen eller modellen.',
      ].join('\n\n'),
      whatItMeasures: 'HTTP-status · Svartid tur–retur · TLS · Ekko av autentiseringshode',
      prerequisites: 'Innlogget · Den konfigurerte proxyadressen kan nås',
    },
  },
  {
    id: 'token-estimate',
    sortOrder: 400,
    category: 'estimation',
    runner: 'token-estimate',
    durationEstimate: 'instant',
    icon: 'sliders-horizontal',
    en: {
      name: 'Token & cost estimate',
      summary: 'Shows how many tokens a prompt costs on every available model and what compression changes.',
      details: [
        'The estimate is made on this machine; no request leaves it.',
        'For each model it shows:\n• the tokens before compression\n• the tokens after a typical 60 % compression\n• the cost difference at the model’s prices',
      ].join('\n\n'),
      whatItMeasures: 'Token count · Cost per model · Compression delta · Budget recommendation',
      prerequisites: 'Models loaded from the catalogue',
    },
    nb: {
      name: 'Token- og kostnadsestimat',
      summary: 'Viser hvor mange tokens en prompt koster på hver tilgjengelige modell, og hva kompresjon endrer.',
      details: [
        'Estimatet lages på denne maskinen; ingen forespørsel sendes ut.',
        'For hver modell vises:\n• tokens før kompresjon\n• tokens etter en typisk kompresjon på 60 %\n• kostnadsforskjellen med modellens priser',
      ].join('\n\n'),
      whatItMeasures: 'Antall tokens · Kostnad per modell · Kompresjonsforskjell · Budsjettanbefaling',
      prerequisites: 'Modeller lastet fra katalogen',
    },
  },
];
