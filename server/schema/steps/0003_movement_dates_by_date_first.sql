-- Version 2 to 3: on PostgreSQL the movements' date indexes lead with the date, so that a table
-- without statistics never probes a contract's movements through them (see schema.sql). Indexes
-- only: no stored value changes.

-- @postgres
DROP INDEX IF EXISTS NM_ACUMU_FECHA;
-- @postgres
CREATE INDEX NM_ACUMU_FECHA ON NM_ACUMU (FEC_ACUM, COD_EMPR);
-- @postgres
DROP INDEX IF EXISTS NM_PRENO_FECHA;
-- @postgres
CREATE INDEX NM_PRENO_FECHA ON NM_PRENO (FEC_ACUM, COD_EMPR);
