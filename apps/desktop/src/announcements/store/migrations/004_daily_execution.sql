-- Legacy plans retain their original tasks and never acquire an implicit schedule.
ALTER TABLE announcement_coordination ADD COLUMN goals TEXT NOT NULL DEFAULT '[]';
ALTER TABLE announcement_coordination ADD COLUMN backlog TEXT NOT NULL DEFAULT '[]';
ALTER TABLE announcement_coordination ADD COLUMN approved_on TEXT;
ALTER TABLE announcement_tasks ADD COLUMN day INTEGER NOT NULL DEFAULT 1;
ALTER TABLE announcement_tasks ADD COLUMN goal_id TEXT NOT NULL DEFAULT '';
