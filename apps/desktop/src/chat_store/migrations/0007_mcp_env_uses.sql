-- The variables of the program's environment that a pasted server configuration took in, by name and place.

ALTER TABLE mcp_servers ADD COLUMN env_uses TEXT NOT NULL DEFAULT '[]';
