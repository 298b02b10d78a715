-- The limit of a conversion: the rows tracport writes into a Trac 1.6
-- database, copied from the attached CVSTrac database ("src") by plain SQL
-- in one transaction. No decoding, no checks, no log: what is left is what
-- SQLite itself needs to store the rows. Times go into microseconds.
BEGIN;
DELETE FROM enum WHERE type = 'ticket_type';
DELETE FROM enum WHERE type = 'priority';
DELETE FROM enum WHERE type = 'severity';
DELETE FROM enum WHERE type = 'status';
DELETE FROM component;
DELETE FROM ticket;
DELETE FROM ticket_custom;
DELETE FROM ticket_change;
DELETE FROM version;
DELETE FROM permission;
DELETE FROM milestone;
DELETE FROM revision;
DELETE FROM node_change;

INSERT INTO permission (username, action)
  SELECT 'anonymous', column1 FROM (VALUES
    ('LOG_VIEW'), ('FILE_VIEW'), ('WIKI_VIEW'), ('SEARCH_VIEW'), ('REPORT_VIEW'),
    ('REPORT_SQL_VIEW'), ('TICKET_VIEW'), ('BROWSER_VIEW'), ('TIMELINE_VIEW'),
    ('CHANGESET_VIEW'), ('ROADMAP_VIEW'), ('MILESTONE_VIEW'));
INSERT INTO enum (type, name, value) VALUES
  ('priority', 'Critical', '1'), ('priority', 'High', '2'), ('priority', 'Low', '3'),
  ('priority', 'Trivial', '4'), ('priority', 'Negligible', '5'), ('severity', 'Easy', '1'),
  ('severity', 'Average', '2'), ('severity', 'Hard', '3'), ('severity', 'Very Hard', '4'),
  ('severity', 'Hardest', '5');

INSERT OR IGNORE INTO session_attribute (sid, authenticated, name, value)
  SELECT id, 1, 'name', name FROM src.user
  UNION ALL SELECT id, 1, 'email', email FROM src.user;
INSERT OR IGNORE INTO session (sid, authenticated, last_visit) SELECT id, 1, 0 FROM src.user;
INSERT OR IGNORE INTO permission (username, action)
  SELECT u.id, m.column2 FROM src.user AS u JOIN (VALUES
    ('a', 'TRAC_ADMIN'), ('s', 'TRAC_ADMIN'), ('d', 'TICKET_MODIFY'), ('w', 'TICKET_MODIFY'),
    ('j', 'WIKI_VIEW'), ('k', 'WIKI_CREATE'), ('k', 'WIKI_MODIFY'), ('n', 'TICKET_CREATE'),
    ('o', 'FILE_VIEW'), ('q', 'REPORT_ADMIN'), ('r', 'TICKET_VIEW'), ('r', 'REPORT_VIEW')) AS m
    ON instr(u.capabilities, m.column1) > 0;

INSERT OR IGNORE INTO enum (type, name, value)
  SELECT CASE type WHEN 'type' THEN 'ticket_type' ELSE 'status' END, name, idx
  FROM src.enums WHERE type IN ('type', 'status');
INSERT OR IGNORE INTO component (name, owner, description)
  SELECT name, '', replace(replace(value, char(13), ''), char(10), '')
  FROM src.enums WHERE type = 'subsys';

INSERT OR IGNORE INTO milestone (name, due, completed, description)
  SELECT message, 0, date * 1000000,
         CASE milestone WHEN 1 THEN 'Release of ' ELSE 'Milestone ' END || message || ' by ' ||
         user || CASE WHEN trim(branch) <> '' THEN ' on branch ' || branch ELSE branch END
  FROM src.chng WHERE milestone IN (1, 2) AND trim(message) <> '';

-- One row per version name, letter case aside.
INSERT OR IGNORE INTO version (name, time, description)
  SELECT trim(version), 0, '' FROM src.ticket WHERE trim(version) <> ''
  GROUP BY lower(trim(version));
INSERT INTO ticket (id, type, time, changetime, component, severity, priority, owner,
                    reporter, cc, version, milestone, status, resolution, summary,
                    description, keywords)
  SELECT tn, type, origtime * 1000000, changetime * 1000000, subsystem,
         CASE priority WHEN 1 THEN 'Easy' WHEN 2 THEN 'Average' WHEN 3 THEN 'Hard'
                       WHEN 4 THEN 'Very Hard' ELSE 'Hardest' END,
         CASE severity WHEN '1' THEN 'Critical' WHEN '2' THEN 'High' WHEN '3' THEN 'Low'
                       WHEN '4' THEN 'Trivial' ELSE 'Negligible' END,
         assignedto, owner, contact, version, '', status,
         CASE status WHEN 'closed' THEN 'fixed' ELSE '' END, title,
         description, ''
  FROM src.ticket;
INSERT INTO ticket_custom (ticket, name, value)
  SELECT tn, 'due_date', extra1 FROM src.ticket
  UNION ALL SELECT tn, 'found_in', extra2 FROM src.ticket
  UNION ALL SELECT tn, 'customer', extra4 FROM src.ticket
  UNION ALL SELECT tn, 'build_id', extra5 FROM src.ticket
  UNION ALL SELECT tn, 'remarks', remarks FROM src.ticket
  UNION ALL SELECT tn, 'derivedfrom', CASE WHEN derivedfrom > 0 THEN '#' || derivedfrom ELSE '' END
  FROM src.ticket;

INSERT OR IGNORE INTO ticket_change (ticket, time, author, field, oldvalue, newvalue)
  SELECT tn, chngtime * 1000000, user,
         CASE fieldid WHEN 'origtime' THEN 'time' WHEN 'assignedto' THEN 'owner'
                      WHEN 'severity' THEN 'priority' WHEN 'priority' THEN 'severity'
                      WHEN 'subsystem' THEN 'component' WHEN 'owner' THEN 'reporter'
                      WHEN 'title' THEN 'summary' WHEN 'contact' THEN 'cc'
                      WHEN 'extra1' THEN 'due_date'
                      WHEN 'extra2' THEN 'found_in' WHEN 'extra4' THEN 'customer'
                      WHEN 'extra5' THEN 'build_id' ELSE fieldid END,
         CASE fieldid WHEN 'derivedfrom' THEN CASE WHEN oldval > 0 THEN '#' || oldval ELSE '' END
                      ELSE oldval END,
         CASE fieldid WHEN 'derivedfrom' THEN CASE WHEN newval > 0 THEN '#' || newval ELSE '' END
                      ELSE newval END
  FROM src.tktchng WHERE fieldid <> 'extra3';

UPDATE wiki SET time = (SELECT min(origtime) FROM src.ticket) * 1000000;
CREATE TEMP TABLE last_version AS
  SELECT lower(name) AS page, max(version) AS version FROM wiki GROUP BY lower(name);
INSERT INTO wiki (name, version, time, author, text, comment, readonly)
  SELECT name, ifnull((SELECT version FROM last_version WHERE page = lower(name)), 0) +
               row_number() OVER (PARTITION BY lower(name) ORDER BY rowid),
         abs(invtime) * 1000000, who, text, NULL, locked
  FROM src.wiki WHERE trim(who) <> '';
COMMIT;
