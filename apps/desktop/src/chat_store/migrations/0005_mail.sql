-- The bots' mailboxes, and what came in and went out through them.

CREATE TABLE bot_mailboxes (
  bot_id TEXT PRIMARY KEY REFERENCES bots (id) ON DELETE CASCADE,
  state TEXT NOT NULL CHECK (state IN ('provisioning', 'active', 'failed')),
  address TEXT UNIQUE,
  mail_host TEXT
);

CREATE TABLE bot_mail_recipients (
  bot_id TEXT NOT NULL REFERENCES bots (id) ON DELETE CASCADE,
  address TEXT NOT NULL,
  PRIMARY KEY (bot_id, address)
);

-- A claim outlives its thread, so that a deleted thread's mail is not taken in again.
CREATE TABLE bot_inbound_mail (
  bot_id TEXT NOT NULL REFERENCES bots (id) ON DELETE CASCADE,
  uid_validity INTEGER NOT NULL,
  uid INTEGER NOT NULL,
  thread_id TEXT UNIQUE REFERENCES threads (id) ON DELETE SET NULL,
  PRIMARY KEY (bot_id, uid_validity, uid)
);

CREATE TABLE bot_mail_deliveries (
  bot_id TEXT NOT NULL REFERENCES bots (id) ON DELETE CASCADE,
  fingerprint TEXT NOT NULL,
  state TEXT NOT NULL CHECK (state IN ('uncertain', 'sent')),
  PRIMARY KEY (bot_id, fingerprint)
);

CREATE TRIGGER queue_new_bot_mailbox AFTER INSERT ON bots
WHEN new.professional_profile IS NOT NULL AND EXISTS (SELECT 1 FROM settings WHERE key = 'corporate_mail_endpoint')
BEGIN
  INSERT INTO bot_mailboxes (bot_id, state) VALUES (new.id, 'provisioning');
END;
