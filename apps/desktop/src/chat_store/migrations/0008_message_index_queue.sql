-- A message is stored without its words in the full-text index: for a long reply, writing them takes longer
-- than the row itself. The row's number waits in the queue until the index is written, soon after and
-- before any search; an update or a delete leaves the index as it would have been.

CREATE TABLE messages_unindexed (message_rowid INTEGER PRIMARY KEY);

DROP TRIGGER messages_fts_ai;
DROP TRIGGER messages_fts_ad;
DROP TRIGGER messages_fts_au;

CREATE TRIGGER messages_fts_ai AFTER INSERT ON messages BEGIN
  INSERT INTO messages_unindexed (message_rowid) VALUES (new.rowid);
END;

CREATE TRIGGER messages_fts_ad AFTER DELETE ON messages BEGIN
  INSERT INTO messages_fts (messages_fts, rowid, content)
    SELECT 'delete', old.rowid, old.content
    WHERE NOT EXISTS (SELECT 1 FROM messages_unindexed WHERE message_rowid = old.rowid);
  DELETE FROM messages_unindexed WHERE message_rowid = old.rowid;
END;

CREATE TRIGGER messages_fts_au AFTER UPDATE OF content ON messages
  WHEN NOT EXISTS (SELECT 1 FROM messages_unindexed WHERE message_rowid = old.rowid)
BEGIN
  INSERT INTO messages_fts (messages_fts, rowid, content) VALUES ('delete', old.rowid, old.content);
  INSERT INTO messages_fts (rowid, content) VALUES (new.rowid, new.content);
END;
