ALTER TABLE announcement_coordination ADD COLUMN director_id TEXT;
ALTER TABLE announcement_tasks ADD COLUMN checkpoint TEXT;
ALTER TABLE announcement_tasks ADD COLUMN dispatching INTEGER NOT NULL DEFAULT 0;
ALTER TABLE announcement_tasks ADD COLUMN decision_id TEXT;
ALTER TABLE announcement_tasks ADD COLUMN proposal TEXT;
ALTER TABLE announcement_tasks ADD COLUMN decision INTEGER;

CREATE UNIQUE INDEX announcement_decisions ON announcement_tasks(decision_id) WHERE decision_id IS NOT NULL;
CREATE UNIQUE INDEX announcement_missions ON announcement_tasks(thread_id) WHERE thread_id IS NOT NULL;

ALTER TABLE announcement_tasks ADD COLUMN approved_choices TEXT NOT NULL DEFAULT '[]';
