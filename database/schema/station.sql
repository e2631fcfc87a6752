-- The station's own records, kept apart from the suite's tables. Run after schema.sql, and on
-- its own on a database made before these tables existed.

-- A registered conveyor box whose "200" has not been written to its conveyor yet. Written in the
-- box's own transaction, so that a box committed just before the station died is still known as
-- unanswered; cleared once a reply for it was written. `impressa` is set as soon as its label
-- has printed.
CREATE TABLE orvex_estacao.resposta_pendente (
    id_pre_etiqueta   INTEGER PRIMARY KEY,
    id_lote_entrada   INTEGER NOT NULL,
    id_linha_producao INTEGER,
    string_plc        VARCHAR(4000) NOT NULL,
    impressa          INTEGER DEFAULT 0 NOT NULL,
    data_criacao      TIMESTAMP
);
