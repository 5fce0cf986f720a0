-- Manual observations have no collection day. A repeated scan or restart must
-- never publish two automatic observations for the same goal and local day.
ALTER TABLE announcement_measurements ADD COLUMN collection_day TEXT;
ALTER TABLE announcement_measurements ADD COLUMN agent_id TEXT;
ALTER TABLE announcement_measurements ADD COLUMN target_met INTEGER;

CREATE UNIQUE INDEX daily_measurement ON announcement_measurements(announcement_id,goal_id,collection_day);

CREATE TABLE announcement_monitor (
  announcement_id TEXT NOT NULL REFERENCES announcement_coordination (announcement_id) ON DELETE CASCADE,
  goal_id TEXT NOT NULL,
  day TEXT NOT NULL,
  state TEXT NOT NULL,
  checked_at TEXT NOT NULL,
  retry_after INTEGER NOT NULL,
  PRIMARY KEY (announcement_id, goal_id)
);
