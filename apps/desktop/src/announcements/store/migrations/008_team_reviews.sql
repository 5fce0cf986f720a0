-- A review never grants a task schedule to a historical plan.
ALTER TABLE announcement_coordination ADD COLUMN metrics_since TEXT;

CREATE TABLE team_reviews (
  plan_id TEXT NOT NULL REFERENCES announcement_coordination (announcement_id) ON DELETE CASCADE,
  team_id TEXT NOT NULL,
  day TEXT NOT NULL,
  agent TEXT NOT NULL,
  reason TEXT NOT NULL,
  meeting_id TEXT UNIQUE,
  brief TEXT,
  report TEXT,
  PRIMARY KEY (plan_id, team_id, day)
);

-- A committed event survives an unavailable vault. Never copy private chat messages,
-- task outputs, credentials or approval payloads to the shared log.
CREATE TABLE crew_outbox (
  id TEXT PRIMARY KEY NOT NULL,
  team TEXT NOT NULL,
  day TEXT NOT NULL,
  agent TEXT NOT NULL,
  area TEXT NOT NULL,
  summary TEXT NOT NULL
);

CREATE TRIGGER crew_continue AFTER INSERT ON team_reviews
WHEN NEW.meeting_id IS NULL
BEGIN
  INSERT INTO crew_outbox
  VALUES (lower(hex(randomblob(16))), NEW.team_id, NEW.day, NEW.agent, 'Roundtable', NEW.reason);
END;

CREATE TRIGGER crew_review AFTER UPDATE OF report ON team_reviews
WHEN NEW.report IS NOT NULL AND OLD.report IS NULL
BEGIN
  INSERT INTO crew_outbox
  VALUES (NEW.meeting_id, NEW.team_id, NEW.day, NEW.agent, 'Roundtable', NEW.report);
END;

CREATE TRIGGER crew_task AFTER UPDATE OF state ON announcement_tasks
WHEN NEW.state='ready' AND OLD.state!='ready'
BEGIN
  INSERT INTO crew_outbox
  SELECT lower(hex(randomblob(16))), team_id, date('now','localtime'), name, 'Kanban', NEW.title
  FROM announcement_recipients
  WHERE announcement_id=NEW.announcement_id AND bot_id=NEW.owner_id AND team_id!='independent';
END;
