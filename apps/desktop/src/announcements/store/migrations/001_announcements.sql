CREATE TABLE announcements (
  id TEXT PRIMARY KEY NOT NULL,
  prompt TEXT NOT NULL,
  created_at TEXT NOT NULL
);

-- The roster is a snapshot. Deleting an agent leaves its past contributions intact.
CREATE TABLE announcement_recipients (
  announcement_id TEXT NOT NULL REFERENCES announcements (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  bot_id TEXT NOT NULL,
  name TEXT NOT NULL,
  delivery TEXT NOT NULL DEFAULT 'queued',
  contribution TEXT,
  error TEXT,
  PRIMARY KEY (announcement_id, position),
  UNIQUE (announcement_id, bot_id),
  CHECK (
    (delivery IN ('queued', 'sending') AND contribution IS NULL AND error IS NULL)
    OR (delivery = 'delivered' AND ((contribution IS NULL) <> (error IS NULL)))
    OR (delivery IN ('not_sent', 'unconfirmed') AND contribution IS NULL AND error IS NOT NULL)
  )
);
