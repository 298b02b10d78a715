-- An invented CVSTrac project, "Tidewatch" (firmware and web pages of a
-- small tide gauge), for the demonstration of scripts/demo.
-- Tables and columns are those of a CVSTrac 2.0 database; times are Unix
-- seconds, wiki.invtime is minus the seconds.

BEGIN TRANSACTION;

CREATE TABLE config (name text primary key, value text);
INSERT INTO config VALUES ('project_name', 'Tidewatch');
INSERT INTO config VALUES ('cvsroot', '/srv/cvs/tidewatch');
INSERT INTO config VALUES ('extra1_name', 'Board Revision');
INSERT INTO config VALUES ('extra2_name', 'Customer');

CREATE TABLE user (
  id text primary key,
  name text,
  email text,
  passwd text,
  notify text,
  http text,
  capabilities text
);
INSERT INTO user VALUES ('setup', 'Project administrator', 'admin@tidewatch.example', '', '', '', 'aijknoprsw');
INSERT INTO user VALUES ('anonymous', 'Visitors', '', '', '', '', 'jnr');
INSERT INTO user VALUES ('marta', 'Marta Lindqvist', 'marta@tidewatch.example', '', '', '', 'ijknoqrw');
INSERT INTO user VALUES ('tomas', 'Tomás Oyelaran', 'tomas@tidewatch.example', '', '', '', 'jknr');
INSERT INTO user VALUES ('harbour', 'Harbour office', 'office@harbour.example', '', '', '', 'jr');

CREATE TABLE enums (type text, idx int, name text, value text, color text);
INSERT INTO enums VALUES ('status', 1, 'new', 'Not yet looked at', '#f0f0f0');
INSERT INTO enums VALUES ('status', 2, 'active', 'Being worked on', '#e0f0e0');
INSERT INTO enums VALUES ('status', 3, 'fixed', 'Fixed, to be tested', '#e0e0f0');
INSERT INTO enums VALUES ('status', 4, 'closed', 'Done', '#ffffff');
INSERT INTO enums VALUES ('type', 1, 'code', 'A fault in the code', '');
INSERT INTO enums VALUES ('type', 2, 'doc', 'A fault in the manual', '');
INSERT INTO enums VALUES ('type', 3, 'new', 'A wish', '');
INSERT INTO enums VALUES ('subsys', 1, 'firmware', 'Sensor and radio firmware', '');
INSERT INTO enums VALUES ('subsys', 2, 'web', 'Tide tables on the web' || char(13) || char(10) || 'and the feed', '');
INSERT INTO enums VALUES ('subsys', 3, 'manual', 'Installation manual', '');
INSERT INTO enums VALUES ('extra1', 1, 'A', 'Rev. A', '');
INSERT INTO enums VALUES ('extra1', 2, 'B', 'Rev. B', '');
INSERT INTO enums VALUES ('extra1', 3, 'C', 'Rev. C', '');

CREATE TABLE ticket (
  tn integer primary key,
  type text,
  status text,
  origtime int,
  changetime int,
  derivedfrom int,
  version text,
  assignedto text,
  severity int,
  priority text,
  subsystem text,
  owner text,
  title text,
  description text,
  remarks text,
  contact text,
  extra1 numeric,
  extra2 numeric,
  extra3 numeric,
  extra4 numeric,
  extra5 numeric
);
INSERT INTO ticket VALUES (1, 'code', 'closed', 1199350800, 1200042000, NULL, '1.0', 'marta', 2, '1',
  'firmware', 'harbour', 'Gauge reports 0 m at every full moon',
  'Every spring tide the gauge sends 0.00 m for about ten minutes.',
  'The pressure sensor overflowed; now read as 32 bits.', 'office@harbour.example', 'B', 'Harbour office', NULL, NULL, NULL);
INSERT INTO ticket VALUES (2, 'doc', 'active', 1199523600, 1199955600, NULL, '1.0', 'tomas', 1, '3',
  'manual', 'tomas', 'Manual: mounting height is given in feet',
  'Chapter 2 gives the mounting height in feet only.', '', '', '', '', NULL, NULL, NULL);
INSERT INTO ticket VALUES (3, 'new', 'new', 1199955600, 1199955600, NULL, '1.1', '', 3, '4',
  'web', 'harbour', 'Show the next two high tides on the front page',
  'Visitors ask for the next high tides first.', '', 'office@harbour.example', '', 'Harbour office', NULL, NULL, NULL);
INSERT INTO ticket VALUES (4, 'code', 'fixed', 1200128400, 1200301200, 1, '1.1', 'marta', 3, '2',
  'firmware', 'marta', 'Radio retries drain the battery',
  'With a weak link the radio retries without pause.', 'Retries now back off up to a minute.', '', 'C', '', NULL, NULL, NULL);
INSERT INTO ticket VALUES (5, 'code', 'new', 1200387600, 1200387600, NULL, '1.1', 'marta', 5, '5',
  'web', 'tomas', 'Feed "latest" entry has the wrong time zone',
  'The feed writes local time but says UTC.', '', '', '', '', NULL, NULL, NULL);

CREATE TABLE tktchng (tn int, user text, chngtime int, fieldid text, oldval text, newval text);
INSERT INTO tktchng VALUES (1, 'marta', 1199437200, 'status', 'new', 'active');
INSERT INTO tktchng VALUES (1, 'marta', 1199437200, 'assignedto', '', 'marta');
INSERT INTO tktchng VALUES (1, 'marta', 1199869200, 'status', 'active', 'fixed');
INSERT INTO tktchng VALUES (1, 'marta', 1199869200, 'remarks', '', 'The pressure sensor overflowed; now read as 32 bits.');
INSERT INTO tktchng VALUES (1, 'harbour', 1200042000, 'status', 'fixed', 'closed');
INSERT INTO tktchng VALUES (2, 'tomas', 1199955600, 'status', 'new', 'active');
INSERT INTO tktchng VALUES (2, 'tomas', 1199955600, 'priority', '2', '3');
INSERT INTO tktchng VALUES (4, 'marta', 1200214800, 'extra1', 'B', 'C');
INSERT INTO tktchng VALUES (4, 'marta', 1200301200, 'status', 'new', 'fixed');
INSERT INTO tktchng VALUES (4, 'marta', 1200301200, 'derivedfrom', '', '1');

CREATE TABLE chng (
  cn integer primary key,
  date int,
  branch text,
  milestone int,
  user text,
  directory text,
  message text
);
INSERT INTO chng VALUES (1, 1199264400, '', 0, 'marta', 'firmware', 'Import of the firmware');
INSERT INTO chng VALUES (2, 1199869200, '', 0, 'marta', 'firmware', 'Read the pressure sensor as 32 bits');
INSERT INTO chng VALUES (3, 1199955600, '', 1, 'marta', '', '1.0');
INSERT INTO chng VALUES (4, 1200301200, 'radio-backoff', 0, 'marta', 'firmware', 'Back off radio retries');
INSERT INTO chng VALUES (5, 1200474000, '', 2, 'setup', '', 'Harbour trial');
INSERT INTO chng VALUES (6, 1200560400, 'radio-backoff', 1, 'marta', '', '1.1-beta');

CREATE TABLE xref (tn int, cn int);
INSERT INTO xref VALUES (1, 2);
INSERT INTO xref VALUES (4, 4);

CREATE TABLE wiki (
  name text,
  invtime int,
  locked boolean,
  who text,
  ipaddr text,
  text clob,
  UNIQUE(name, invtime)
);
INSERT INTO wiki VALUES ('WikiStart', -1199437200, 0, 'setup', '10.0.0.2',
  'Welcome to the Tidewatch project.');
INSERT INTO wiki VALUES ('WikiStart', -1199955600, 0, 'marta', '10.0.0.5',
  'Welcome to the Tidewatch project.' || char(10) || char(10) || 'Release 1.0 is out: see ReleaseNotes.');
INSERT INTO wiki VALUES ('ReleaseNotes', -1199955600, 0, 'marta', '10.0.0.5',
  '= 1.0 =' || char(10) || ' * first release for the harbour office');
INSERT INTO wiki VALUES ('MountingTheGauge', -1199523600, 1, 'tomas', '10.0.0.7',
  'Mount the gauge 1.5 m above the highest tide.');

-- Files attached to tickets and pages: a crash log and its second copy under
-- the same name, a picture whose name an old browser sent in Latin-1, a
-- report with a German and Japanese name, a table uploaded with its Windows
-- path, and a note on a wiki page.
CREATE TABLE attachment (
  atn integer primary key,
  tn int,
  size int,
  date int,
  user text,
  mime text,
  fname text,
  description text,
  content blob
);
INSERT INTO attachment VALUES (1, 1, 68, 1199440800, 'marta', 'text/plain', 'crash.log',
  'Gauge log around the full moon',
  CAST('02:14:07 pressure 65535' || char(10) || '02:14:08 level 0.00 m' || char(10) ||
       '02:24:11 level 3.91 m' || char(10) AS BLOB));
INSERT INTO attachment VALUES (2, 1, 46, 1199610000, 'harbour', 'text/plain', 'crash.log',
  'The same on the second gauge',
  CAST('03:01:55 pressure 65535' || char(10) || '03:01:56 level 0.00 m' || char(10) AS BLOB));
INSERT INTO attachment VALUES (3, 2, 16, 1199527200, 'tomas', 'image/png', X'736368e96d612e706e67',
  'Mounting drawing, in metres',
  X'89504e470d0a1a0a0000000d49484452');
INSERT INTO attachment VALUES (4, 3, 27, 1199959200, 'harbour', 'application/pdf',
  'Prüfbericht_潮位.pdf', 'Acceptance report of the harbour office',
  X'255044462d312e340a25e2e3cfd30a00ff0a2525454f460a0a0a0a');
INSERT INTO attachment VALUES (5, 4, 28, 1200214800, 'marta', 'text/csv',
  'C:\Messungen\retries.csv', 'Retries per hour before and after',
  CAST('hour,before,after' || char(13, 10) || '1,118,9' || char(13, 10) AS BLOB));
INSERT INTO attachment VALUES (6, 'MountingTheGauge', 35, 1199527300, 'tomas', 'text/plain',
  'bracket.txt', 'Bracket dimensions',
  CAST('Bracket: 40 x 40 x 4 mm, stainless' || char(10) AS BLOB));

-- Reports of CVSTrac's own, which Trac cannot run.
CREATE TABLE reportfmt (rn integer primary key, owner text, title text, cols text, sqlcode text);
INSERT INTO reportfmt VALUES (1, 'setup', 'All Tickets', '',
  'SELECT tn AS ''#'', title FROM ticket');
INSERT INTO reportfmt VALUES (2, 'marta', 'Open firmware tickets', '',
  'SELECT tn AS ''#'', title FROM ticket WHERE subsystem = ''firmware'' AND status <> ''closed''');

COMMIT;
