// The repository under its first import path; the operations live in
// ./repositories, one module per table group.
export * from './repositories';
