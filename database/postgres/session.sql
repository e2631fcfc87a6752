-- Session rows belong to the server session that wrote them: stations sharing the server hand
-- their settings over through orvex.orvex_session at the same time without reading or deleting
-- each other's rows. The table keeps every session's rows keyed by its server process; the view
-- under the table's old name shows, takes and deletes only the current session's.
ALTER TABLE orvex.orvex_session RENAME TO orvex_session_rows;
ALTER TABLE orvex.orvex_session_rows
    ADD COLUMN sessao integer NOT NULL DEFAULT pg_backend_pid();
CREATE INDEX ix_orvex_session_rows_sessao ON orvex.orvex_session_rows (sessao);
CREATE VIEW orvex.orvex_session AS
    SELECT name, c_value, n_value FROM orvex.orvex_session_rows WHERE sessao = pg_backend_pid();
