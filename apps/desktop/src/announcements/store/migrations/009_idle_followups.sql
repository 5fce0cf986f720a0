CREATE TABLE idle_followups (
  plan_id TEXT NOT NULL REFERENCES announcements (id),
  team_id TEXT NOT NULL,
  meeting_id TEXT UNIQUE NOT NULL,
  PRIMARY KEY (plan_id, team_id)
);

-- The teams of a cleanly finished plan that have had no follow-up and whose members are busy nowhere.
CREATE VIEW eligible_idle_followups AS
SELECT DISTINCT c.announcement_id AS plan_id, source.team_id
FROM announcement_coordination c
JOIN announcement_recipients source ON source.announcement_id=c.announcement_id
WHERE c.state='finished' AND c.approved_on IS NOT NULL AND c.error IS NULL AND source.team_id!='independent'
AND NOT EXISTS (
  SELECT 1 FROM idle_followups f
  WHERE f.meeting_id=c.announcement_id OR (f.plan_id=c.announcement_id AND f.team_id=source.team_id)
)
AND NOT EXISTS (
  SELECT 1 FROM announcement_recipients r
  LEFT JOIN announcement_coordination c ON c.announcement_id=r.announcement_id
  WHERE (r.team_id=source.team_id OR r.bot_id IN (
    SELECT bot_id FROM announcement_recipients
    WHERE announcement_id=source.announcement_id AND team_id=source.team_id
  ))
  AND (
    (c.state IS NULL AND r.delivery IN ('queued','sending'))
    OR c.state IN ('draft','coordinating','running','interrupted')
    OR EXISTS (
      SELECT 1 FROM announcement_tasks t
      WHERE t.announcement_id=c.announcement_id AND t.owner_id=r.bot_id
      AND t.state IN ('queued','running','blocked','failed','unconfirmed')
    )
    OR EXISTS (
      SELECT 1 FROM json_each(c.backlog) b WHERE json_extract(b.value,'$.ownerId')=r.bot_id
    )
  )
);
