// PDF files made at test time with pdf-lib, for the text extraction.
import { crc32, deflateSync } from 'node:zlib';
import { PDFDocument, PDFName, StandardFonts } from 'pdf-lib';

/** Pages of text in Helvetica, one array of lines a page; an empty array is a blank page. */
export async function textPdf(pages: readonly (readonly string[])[]): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (const lines of pages) {
    const page = doc.addPage([400, 400]);
    lines.forEach((line, i) => page.drawText(line, { x: 20, y: 360 - 20 * i, size: 12, font }));
  }
  return doc.save();
}

/** `count` small pages whose text is "Page 1", "Page 2", … */
export function numberedPagesPdf(count: number): Promise<Uint8Array> {
  return textPdf(Array.from({ length: count }, (_, i) => [`Page ${i + 1}`]));
}

/** One page holding only an image, as a scan has. */
export async function imageOnlyPdf(): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const image = await doc.embedPng(greyPng(8, 8));
  doc.addPage([200, 200]).drawImage(image, { x: 0, y: 0, width: 200, height: 200 });
  return doc.save();
}

/**
 * `pages` pages each showing `glyphsPerPage` glyphs of a font whose ToUnicode
 * map gives every glyph the text `glyphText`, so a few glyphs make a page of
 * many characters (pdf.js reads millions of characters in about a second).
 * `glyphText` is at most 256 UTF-16 units, as the map allows.
 */
export async function repeatedTextPdf(pages: number, glyphsPerPage: number, glyphText: string): Promise<Uint8Array> {
  const doc = await PDFDocument.create();
  const units = Array.from({ length: glyphText.length }, (_, i) => glyphText.charCodeAt(i).toString(16).padStart(4, '0'));
  const toUnicode = [
    '/CIDInit /ProcSet findresource begin 12 dict begin begincmap',
    '/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def',
    '/CMapName /Adobe-Identity-UCS def /CMapType 2 def',
    '1 begincodespacerange <00> <FF> endcodespacerange',
    `1 beginbfchar <62> <${units.join('')}> endbfchar`,
    'endcmap CMapName currentdict /CMap defineresource pop end end',
  ].join('\n');
  const font = doc.context.register(
    doc.context.obj({
      Type: 'Font',
      Subtype: 'Type1',
      BaseFont: 'Courier',
      ToUnicode: doc.context.register(doc.context.flateStream(toUnicode)),
    }),
  );
  // Glyphs beyond the page's edge would not count as its text: keep them on it.
  const content = doc.context.register(doc.context.flateStream(`BT /F1 0.5 Tf 5 50 Td (${'b'.repeat(glyphsPerPage)}) Tj ET`));
  for (let p = 0; p < pages; p++) {
    const page = doc.addPage([glyphsPerPage * 0.3 + 10, 100]);
    page.node.set(PDFName.of('Resources'), doc.context.obj({ Font: { F1: font } }));
    page.node.set(PDFName.of('Contents'), content);
  }
  return doc.save();
}

/** A file that starts like a PDF and holds nothing readable after the header. */
export function damagedPdf(): Uint8Array {
  const garbage = Array.from({ length: 2000 }, (_, i) => (i * 7919) % 251);
  return new Uint8Array([...new TextEncoder().encode('%PDF-1.7\n%\xe2\xe3\n1 0 obj\n<< /Type /Cat'), ...garbage]);
}

/** An 8-bit greyscale PNG of the given size, mid grey. */
function greyPng(width: number, height: number): Uint8Array {
  const chunk = (type: string, data: Buffer): Buffer => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 0, 0, 0, 0], 8); // bit depth 8, greyscale, deflate, no filter method, no interlace
  const rows = Buffer.alloc((width + 1) * height, 0x80);
  for (let y = 0; y < height; y++) rows[y * (width + 1)] = 0; // filter type None
  return new Uint8Array(
    Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk('IHDR', header),
      chunk('IDAT', deflateSync(rows)),
      chunk('IEND', Buffer.alloc(0)),
    ]),
  );
}
