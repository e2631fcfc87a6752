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

-- What each line's station is doing, for the plant view: one row per line, written by the station
-- that runs it on every change of its state and every few seconds while it runs. A row whose
-- `data_atualizacao` is old belongs to no running station. `processo` is the station program's
-- process id; `filas` the boxes waiting per channel ("leitor=0;aplipack=2;torfresma=0");
-- `duracao_buckets` the cumulative counts of boxes whose processing took at most 0,05 / 0,1 /
-- 0,25 / 0,5 / 1 / 2,5 / 5 / 10 seconds since the station started, `caixas_medidas` and
-- `soma_duracao` the count of every box measured and their seconds in all.
CREATE TABLE orvex_estacao.estado_estacao (
    id_linha_producao INTEGER PRIMARY KEY,
    nome_estacao      VARCHAR(60),
    processo          INTEGER,
    estado            VARCHAR(40),
    status            VARCHAR(400),
    filas             VARCHAR(200),
    banco_disponivel  INTEGER DEFAULT 1 NOT NULL,
    ultima_caixa      TIMESTAMP,
    versao            VARCHAR(20),
    duracao_buckets   VARCHAR(200),
    caixas_medidas    INTEGER DEFAULT 0 NOT NULL,
    soma_duracao      DOUBLE PRECISION DEFAULT 0 NOT NULL,
    data_atualizacao  TIMESTAMP
);
