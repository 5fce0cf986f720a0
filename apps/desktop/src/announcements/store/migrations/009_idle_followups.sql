CREATE TABLE idle_followups (
  plan_id TEXT NOT NULL REFERENCES announcements (id),
  team_id TEXT NOT NULL,
  meeting_id TEXT UNIQUE NOT NULL,
  PRIMARY KEY (plan_id, team_id)
);

-- The teams of a cleanly finished plan that have had no follow-up and whose members are busy nowhere.
-- Who is busy is worked out once, not for each plan.
CREATE VIEW eligible_idle_followups AS
WITH engaged(announcement_id, bot_id) AS (
  SELECT announcement_id, owner_id FROM announcement_tasks
  WHERE state IN ('queued','running','blocked','failed','unconfirmed')
  UNION
  SELECT c.announcement_id, json_extract(b.value,'$.ownerId') FROM announcement_coordination c, json_each(c.backlog) b
), busy AS MATERIALIZED (
  SELECT r.team_id, r.bot_id FROM announcement_recipients r
  LEFT JOIN announcement_coordination c USING (announcement_id)
  WHERE (c.state IS NULL AND r.delivery IN ('queued','sending'))
  OR c.state IN ('draft','coordinating','running','interrupted')
  UNION
  SELECT r.team_id, r.bot_id FROM engaged JOIN announcement_recipients r USING (announcement_id, bot_id)
)
SELECT c.announcement_id AS plan_id, source.team_id
FROM announcement_coordination c
CROSS JOIN announcement_recipients source USING (announcement_id)
WHERE c.state='finished' AND c.approved_on IS NOT NULL AND c.error IS NULL AND source.team_id!='independent'
AND c.announcement_id NOT IN (SELECT meeting_id FROM idle_followups)
AND NOT EXISTS (SELECT 1 FROM idle_followups f WHERE f.plan_id=c.announcement_id AND f.team_id=source.team_id)
AND source.team_id NOT IN (SELECT team_id FROM busy WHERE team_id IS NOT NULL)
GROUP BY c.announcement_id, source.team_id
HAVING NOT max(source.bot_id IN (SELECT bot_id FROM busy));
