-- The periodic scans go over every plan there ever was. With these they read none of the long notes and outputs.
CREATE INDEX recipients_by_team ON announcement_recipients(announcement_id, team_id, bot_id, delivery);
CREATE INDEX tasks_by_state ON announcement_tasks(state, announcement_id, owner_id);
CREATE INDEX open_review_meetings ON team_reviews(plan_id, team_id) WHERE meeting_id IS NOT NULL AND report IS NULL;
