-- Model connections, what was spent on them, and the routines that use them on a schedule.

CREATE TABLE model_providers (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  base_url TEXT NOT NULL,
  api_key TEXT NOT NULL DEFAULT '',
  models TEXT NOT NULL DEFAULT '[]',
  is_default INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  auth_kind TEXT NOT NULL DEFAULT 'api_key' CHECK (auth_kind IN ('api_key', 'chatgpt')),
  model_names TEXT NOT NULL DEFAULT '{}',
  background_allowed INTEGER NOT NULL DEFAULT 0
);

-- No foreign keys: what was spent stays on record after its thread or bot is gone.
CREATE TABLE usage (
  id TEXT PRIMARY KEY,
  thread_id TEXT NOT NULL,
  bot_id TEXT NOT NULL,
  model TEXT NOT NULL,
  input_tokens INTEGER NOT NULL,
  output_tokens INTEGER NOT NULL,
  created_at TEXT NOT NULL
);

CREATE INDEX usage_created ON usage (created_at);
CREATE INDEX usage_bot ON usage (bot_id, created_at);

CREATE TABLE routines (
  id TEXT PRIMARY KEY,
  bot_id TEXT NOT NULL REFERENCES bots (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  prompt TEXT NOT NULL,
  model TEXT NOT NULL DEFAULT '',
  interval_seconds INTEGER NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1,
  last_run_at TEXT,
  next_run_at TEXT NOT NULL,
  created_at TEXT NOT NULL
);

CREATE INDEX routines_bot ON routines (bot_id);
