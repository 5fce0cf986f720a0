ALTER TABLE announcement_coordination ADD COLUMN phase TEXT;
ALTER TABLE announcement_coordination ADD COLUMN active_agent_id TEXT;
ALTER TABLE announcement_coordination ADD COLUMN report TEXT;
ALTER TABLE announcement_tasks ADD COLUMN thread_id TEXT;

CREATE TABLE announcement_round_messages (
  announcement_id TEXT NOT NULL REFERENCES announcement_coordination (announcement_id) ON DELETE CASCADE,
  phase TEXT NOT NULL CHECK (phase IN ('brainstorm', 'discussion', 'validation')),
  bot_id TEXT NOT NULL,
  position INTEGER NOT NULL,
  content TEXT,
  error TEXT,
  PRIMARY KEY (announcement_id, phase, bot_id)
);
