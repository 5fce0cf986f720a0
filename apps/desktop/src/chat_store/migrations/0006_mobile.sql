-- Paired phones, and the commands they sent, kept so that a repeated command runs only once.

CREATE TABLE mobile_devices (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created_at TEXT NOT NULL,
  revoked_at TEXT
);

CREATE TABLE mobile_commands (
  device_id TEXT NOT NULL REFERENCES mobile_devices (id) ON DELETE CASCADE,
  id TEXT NOT NULL,
  operation TEXT NOT NULL,
  argument_hash TEXT NOT NULL,
  thread_id TEXT,
  result_json TEXT,
  created_at TEXT NOT NULL,
  PRIMARY KEY (device_id, id)
);

CREATE INDEX mobile_commands_created ON mobile_commands (created_at);
