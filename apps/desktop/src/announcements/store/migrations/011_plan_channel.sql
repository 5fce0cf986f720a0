CREATE TABLE announcement_channel (
  sequence INTEGER PRIMARY KEY,
  announcement_id TEXT NOT NULL REFERENCES announcement_coordination (announcement_id) ON DELETE CASCADE,
  operation TEXT NOT NULL,
  sender_id TEXT,
  recipient_id TEXT,
  task_id TEXT,
  kind TEXT NOT NULL CHECK (kind IN ('message','update','task','change','deadline','due','overdue','status')),
  body TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  UNIQUE (announcement_id, operation)
);

CREATE INDEX announcement_channel_feed ON announcement_channel(announcement_id, sequence);

CREATE TRIGGER announcement_channel_task_status AFTER UPDATE OF state ON announcement_tasks
WHEN OLD.state <> NEW.state AND EXISTS (
  SELECT 1 FROM announcement_coordination WHERE announcement_id=NEW.announcement_id AND approved_on IS NOT NULL
)
BEGIN
  INSERT INTO announcement_channel (announcement_id, operation, task_id, kind, body)
  VALUES (NEW.announcement_id, 'status:' || lower(hex(randomblob(16))), NEW.id, 'status', NEW.state);
END;
