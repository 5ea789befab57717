// Vite's "?raw" imports: the file's text as the build compiled it.
declare module '*?raw' {
  const text: string;
  export default text;
}
