-- A single coordination attempt and a single approval are durable per announcement.
CREATE TABLE announcement_coordination (
  announcement_id TEXT PRIMARY KEY REFERENCES announcements (id) ON DELETE CASCADE,
  state TEXT NOT NULL CHECK (state IN ('coordinating', 'draft', 'running', 'finished', 'failed', 'interrupted')),
  error TEXT
);

CREATE TABLE announcement_revisions (
  announcement_id TEXT NOT NULL REFERENCES announcements (id) ON DELETE CASCADE,
  bot_id TEXT NOT NULL,
  proposal TEXT NOT NULL,
  PRIMARY KEY (announcement_id, bot_id)
);

CREATE TABLE announcement_tasks (
  announcement_id TEXT NOT NULL REFERENCES announcements (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  id TEXT NOT NULL,
  title TEXT NOT NULL,
  instructions TEXT NOT NULL,
  owner_id TEXT NOT NULL,
  depends_on TEXT NOT NULL,
  state TEXT NOT NULL DEFAULT 'queued'
    CHECK (state IN ('queued', 'running', 'ready', 'failed', 'blocked', 'unconfirmed')),
  output TEXT,
  error TEXT,
  PRIMARY KEY (announcement_id, id),
  UNIQUE (announcement_id, position)
);
