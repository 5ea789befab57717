// The repository: typed operations on the local database, one module per
// table group. Every operation on a user-owned table reads `USER_ID` afresh
// and is limited to that user's rows; with nobody signed in, reads are empty
// and writes do nothing. Database errors reach the caller unchanged.
export { getCurrentUserId } from '../db/currentUser';
export * from './analytics';
export * from './conversations';
export * from './identity';
export * from './knowledge';
export * from './labResults';
export * from './messages';
export * from './models';
export * from './outbox';
export * from './settings';
export * from './wipe';
