-- Membership belongs to the roundtable, even if its roster changes later.
ALTER TABLE announcement_recipients ADD COLUMN team_id TEXT;
ALTER TABLE announcement_recipients ADD COLUMN team_name TEXT;

CREATE TABLE announcement_measurements (
  sequence INTEGER PRIMARY KEY,
  announcement_id TEXT NOT NULL REFERENCES announcement_coordination (announcement_id) ON DELETE CASCADE,
  goal_id TEXT NOT NULL,
  value TEXT NOT NULL,
  evidence TEXT NOT NULL,
  recorded_at TEXT NOT NULL
);

CREATE INDEX measurements_by_goal ON announcement_measurements(announcement_id, goal_id, sequence);
