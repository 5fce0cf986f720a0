-- Teams installed from the catalog, and the company's channels.

CREATE TABLE team_members (
  template_id TEXT NOT NULL,
  role_key TEXT NOT NULL,
  bot_id TEXT NOT NULL UNIQUE REFERENCES bots (id) ON DELETE CASCADE,
  PRIMARY KEY (template_id, role_key)
);

-- `sender_id` is empty for the person and has no foreign key: a message outlives the bot that sent it.
CREATE TABLE company_messages (
  sequence INTEGER PRIMARY KEY AUTOINCREMENT,
  channel TEXT NOT NULL,
  sender_id TEXT NOT NULL,
  request_id TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE (channel, sender_id, request_id)
);

CREATE INDEX company_messages_channel ON company_messages (channel, sequence);
