-- Bots, their threads and messages, and the settings.

CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE bots (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  system_prompt TEXT NOT NULL DEFAULT '',
  model TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  setup TEXT NOT NULL DEFAULT '{}',
  sandbox TEXT NOT NULL DEFAULT '{}',
  professional_profile TEXT
);

CREATE TABLE threads (
  id TEXT PRIMARY KEY,
  bot_id TEXT NOT NULL REFERENCES bots (id) ON DELETE CASCADE,
  title TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  environment TEXT NOT NULL DEFAULT '',
  vm_ref TEXT NOT NULL DEFAULT '',
  last_outcome TEXT NOT NULL DEFAULT ''
);

CREATE INDEX threads_bot_updated ON threads (bot_id, updated_at);

CREATE TABLE messages (
  id TEXT PRIMARY KEY,
  thread_id TEXT NOT NULL REFERENCES threads (id) ON DELETE CASCADE,
  role TEXT NOT NULL CHECK (role IN ('user', 'assistant')),
  content TEXT NOT NULL,
  failed INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  kind TEXT NOT NULL DEFAULT 'chat',
  payload TEXT NOT NULL DEFAULT '',
  mobile_command_id TEXT
);

CREATE INDEX messages_thread_created ON messages (thread_id, created_at, id);
CREATE INDEX messages_kind_created ON messages (kind, created_at, id);
CREATE INDEX messages_thread_activity ON messages (thread_id, created_at, id) WHERE kind <> 'chat';
CREATE INDEX messages_replies ON messages (failed) WHERE kind = 'chat' AND role = 'assistant';
CREATE UNIQUE INDEX messages_mobile_command ON messages (mobile_command_id) WHERE mobile_command_id IS NOT NULL;

CREATE TABLE mission_attachments (
  message_id TEXT NOT NULL REFERENCES messages (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  mime_type TEXT NOT NULL,
  bytes BLOB NOT NULL,
  legacy_base64 INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (message_id, position)
);

CREATE VIRTUAL TABLE messages_fts USING fts5 (content, content = 'messages', content_rowid = 'rowid');

CREATE TRIGGER messages_fts_ai AFTER INSERT ON messages BEGIN
  INSERT INTO messages_fts (rowid, content) VALUES (new.rowid, new.content);
END;

CREATE TRIGGER messages_fts_ad AFTER DELETE ON messages BEGIN
  INSERT INTO messages_fts (messages_fts, rowid, content) VALUES ('delete', old.rowid, old.content);
END;

CREATE TRIGGER messages_fts_au AFTER UPDATE OF content ON messages BEGIN
  INSERT INTO messages_fts (messages_fts, rowid, content) VALUES ('delete', old.rowid, old.content);
  INSERT INTO messages_fts (rowid, content) VALUES (new.rowid, new.content);
END;
