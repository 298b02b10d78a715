-- A freshly initialised Trac 0.11 database (database_version 21), as the
-- demonstration's target: the tables Trac keeps its tickets, wiki,
-- permissions and sessions in, with a few default rows that the conversion
-- clears or keeps. Times are in seconds, as Trac 0.11 stores them.

BEGIN TRANSACTION;

CREATE TABLE system (name text PRIMARY KEY, value text);
INSERT INTO system VALUES ('database_version', '21');

CREATE TABLE permission (username text, action text, UNIQUE (username, action));
INSERT INTO permission VALUES ('anonymous', 'WIKI_VIEW');
INSERT INTO permission VALUES ('anonymous', 'TICKET_VIEW');
INSERT INTO permission VALUES ('authenticated', 'TICKET_CREATE');

CREATE TABLE session (sid text, authenticated integer, last_visit integer,
  UNIQUE (sid, authenticated));
CREATE TABLE session_attribute (sid text, authenticated integer, name text, value text,
  UNIQUE (sid, authenticated, name));

CREATE TABLE wiki (name text, version integer, time integer, author text, ipnr text,
  text text, comment text, readonly integer, UNIQUE (name, version));
INSERT INTO wiki VALUES ('WikiStart', 1, 1230000000, 'trac', '127.0.0.1',
  '= Welcome to Trac =', NULL, 0);
INSERT INTO wiki VALUES ('TracGuide', 1, 1230000000, 'trac', '127.0.0.1',
  '= The Trac User and Administration Guide =', NULL, 0);

CREATE TABLE attachment (type text, id text, filename text, size integer, time integer,
  description text, author text, ipnr text, UNIQUE (type, id, filename));

CREATE TABLE revision (rev text PRIMARY KEY, time integer, author text, message text);
CREATE TABLE node_change (rev text, path text, node_type text, change_type text,
  base_path text, base_rev text, UNIQUE (rev, path, change_type));

CREATE TABLE ticket (id integer PRIMARY KEY, type text, time integer, changetime integer,
  component text, severity text, priority text, owner text, reporter text, cc text,
  version text, milestone text, status text, resolution text, summary text,
  description text, keywords text);
CREATE TABLE ticket_change (ticket integer, time integer, author text, field text,
  oldvalue text, newvalue text, UNIQUE (ticket, time, field));
CREATE TABLE ticket_custom (ticket integer, name text, value text, UNIQUE (ticket, name));

CREATE TABLE enum (type text, name text, value text, UNIQUE (type, name));
INSERT INTO enum VALUES ('status', 'new', '1');
INSERT INTO enum VALUES ('status', 'closed', '2');
INSERT INTO enum VALUES ('resolution', 'fixed', '1');
INSERT INTO enum VALUES ('resolution', 'invalid', '2');
INSERT INTO enum VALUES ('resolution', 'wontfix', '3');
INSERT INTO enum VALUES ('resolution', 'duplicate', '4');
INSERT INTO enum VALUES ('resolution', 'worksforme', '5');
INSERT INTO enum VALUES ('priority', 'major', '1');
INSERT INTO enum VALUES ('ticket_type', 'defect', '1');

CREATE TABLE component (name text PRIMARY KEY, owner text, description text);
INSERT INTO component VALUES ('component1', 'somebody', '');

CREATE TABLE milestone (name text PRIMARY KEY, due integer, completed integer,
  description text);
INSERT INTO milestone VALUES ('milestone1', 0, 0, '');

CREATE TABLE version (name text PRIMARY KEY, time integer, description text);
INSERT INTO version VALUES ('1.0', 0, '');

CREATE TABLE report (id integer PRIMARY KEY, author text, title text, query text,
  description text);
INSERT INTO report VALUES (1, NULL, 'Active Tickets',
  'SELECT id AS ticket, summary, component, version, milestone, type, owner, status,'
  || ' time AS created FROM ticket WHERE status <> ''closed'' ORDER BY priority, id',
  'Tickets that are not closed.');

COMMIT;
