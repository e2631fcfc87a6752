-- Objects of a plant server that the schema script needs first: the suite's schemas, and the
-- Oracle-style functions and package bodies its statements call, in PostgreSQL's own language.
-- The data layer puts the schema orvex_sql ahead of pg_catalog on every connection, so that
-- to_date and substr answer with Oracle's rules. Session state (company, a test clock) comes from
-- the connection's settings orvex.empresa and orvex.clock; the user is the server's login. What
-- each package routine does is documented in database/PACKAGES.md.

SET check_function_bodies = off;

CREATE SCHEMA IF NOT EXISTS orvex;
CREATE SCHEMA IF NOT EXISTS orvex_pcp;
CREATE SCHEMA IF NOT EXISTS orvex_fis;
CREATE SCHEMA IF NOT EXISTS orvex_ven;
CREATE SCHEMA IF NOT EXISTS orvex_mat;
CREATE SCHEMA IF NOT EXISTS orvex_pec;
CREATE SCHEMA IF NOT EXISTS orvex_estacao;
CREATE SCHEMA IF NOT EXISTS orvex_sql;

-- Server clock (constant within a statement, as Oracle's SYSDATE) and session user.
CREATE OR REPLACE FUNCTION orvex_sql.orvex_sysdate() RETURNS timestamp(0) LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(current_setting('orvex.clock', true), '')::timestamp,
                    date_trunc('second', statement_timestamp()::timestamp))::timestamp(0)
$$;
-- The session's user is the login the server authenticated, as the suite stores users (trimmed,
-- upper case): a name the client sends cannot stand in for it, and a role the application
-- switches to does not change it.
CREATE OR REPLACE FUNCTION orvex_sql.orvex_user() RETURNS varchar LANGUAGE sql STABLE AS $$
    SELECT upper(trim(session_user::text))::varchar
$$;

CREATE OR REPLACE FUNCTION orvex_sql.nvl(anycompatible, anycompatible) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce($1, $2) $$;
CREATE OR REPLACE FUNCTION orvex_sql.nvl2(anyelement, anycompatible, anycompatible)
    RETURNS anycompatible LANGUAGE sql IMMUTABLE AS
    $$ SELECT CASE WHEN $1 IS NOT NULL THEN $2 ELSE $3 END $$;

CREATE OR REPLACE FUNCTION orvex_sql.trunc(timestamp, text DEFAULT 'DD') RETURNS timestamp(0)
    LANGUAGE sql IMMUTABLE AS $$
    SELECT date_trunc(CASE upper($2) WHEN 'MM' THEN 'month' WHEN 'MONTH' THEN 'month'
                                      WHEN 'YYYY' THEN 'year' WHEN 'YEAR' THEN 'year'
                                      ELSE 'day' END, $1)::timestamp(0)
$$;

CREATE OR REPLACE FUNCTION orvex_sql.to_char(text) RETURNS text LANGUAGE sql IMMUTABLE AS
    $$ SELECT $1 $$;
CREATE OR REPLACE FUNCTION orvex_sql.to_char(bigint) RETURNS text LANGUAGE sql IMMUTABLE AS
    $$ SELECT $1::text $$;
-- Oracle writes a fraction without its leading zero (".5").
CREATE OR REPLACE FUNCTION orvex_sql.to_char(numeric) RETURNS text LANGUAGE sql IMMUTABLE AS
    $$ SELECT regexp_replace(trim_scale($1)::text, '^(-?)0\.', '\1.') $$;
CREATE OR REPLACE FUNCTION orvex_sql.to_char(double precision) RETURNS text LANGUAGE sql
    IMMUTABLE AS $$ SELECT $1::text $$;
CREATE OR REPLACE FUNCTION orvex_sql.to_char(timestamp) RETURNS text LANGUAGE sql IMMUTABLE AS
    $$ SELECT pg_catalog.to_char($1, 'DD/MM/YYYY') $$;

-- Oracle's TO_DATE keeps the time of day; PostgreSQL's drops it.
CREATE OR REPLACE FUNCTION orvex_sql.to_date(text, text) RETURNS timestamp(0) LANGUAGE sql
    STABLE AS $$ SELECT to_timestamp($1, $2)::timestamp(0) $$;
CREATE OR REPLACE FUNCTION orvex_sql.to_date(text) RETURNS timestamp(0) LANGUAGE sql STABLE AS
    $$ SELECT $1::timestamp(0) $$;
CREATE OR REPLACE FUNCTION orvex_sql.to_number(text) RETURNS numeric LANGUAGE sql IMMUTABLE AS
    $$ SELECT trim($1)::numeric $$;
CREATE OR REPLACE FUNCTION orvex_sql.to_number(numeric) RETURNS numeric LANGUAGE sql IMMUTABLE
    AS $$ SELECT $1 $$;

-- Padding a number pads its text.
CREATE OR REPLACE FUNCTION orvex_sql.lpad(numeric, integer, text DEFAULT ' ') RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT lpad(trim_scale($1)::text, $2, $3) $$;
CREATE OR REPLACE FUNCTION orvex_sql.rpad(numeric, integer, text DEFAULT ' ') RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT rpad(trim_scale($1)::text, $2, $3) $$;

-- Oracle's SUBSTR: position 0 is 1, a negative position counts from the end, an empty result
-- is NULL.
CREATE OR REPLACE FUNCTION orvex_sql.substr(text, integer, integer) RETURNS text LANGUAGE sql
    IMMUTABLE AS $$
    SELECT CASE WHEN $3 < 1 THEN NULL ELSE nullif(pg_catalog.substr($1,
        CASE WHEN $2 = 0 THEN 1 WHEN $2 < 0 THEN length($1) + $2 + 1 ELSE $2 END, $3), '') END
$$;
CREATE OR REPLACE FUNCTION orvex_sql.substr(text, integer) RETURNS text LANGUAGE sql IMMUTABLE
    AS $$
    SELECT nullif(pg_catalog.substr($1,
        CASE WHEN $2 = 0 THEN 1 WHEN $2 < 0 THEN length($1) + $2 + 1 ELSE $2 END), '')
$$;

CREATE OR REPLACE FUNCTION orvex_sql.instr(s text, sub text, start integer DEFAULT 1,
                                           occurrence integer DEFAULT 1)
    RETURNS integer LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    at integer := start - 1;
    found integer;
BEGIN
    IF s IS NULL OR sub IS NULL THEN RETURN NULL; END IF;
    FOR i IN 1..occurrence LOOP
        found := strpos(pg_catalog.substr(s, at + 1), sub);
        IF found = 0 THEN RETURN 0; END IF;
        at := at + found;
    END LOOP;
    RETURN at;
END
$$;

-- ORVEX.PKG_ORVEX
CREATE OR REPLACE FUNCTION orvex.pkg_orvex__get_empresa() RETURNS integer LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(current_setting('orvex.empresa', true), '')::integer,
                    (SELECT min(codigo_empresa) FROM orvex.empresas_permitidas))
$$;
CREATE OR REPLACE FUNCTION orvex.pkg_orvex__set_empresa(p_codigo_empresa double precision)
    RETURNS void LANGUAGE sql AS $$
    SELECT set_config('orvex.empresa', coalesce(round(p_codigo_empresa)::integer::text, ''), false)
$$;
CREATE OR REPLACE FUNCTION orvex.set_nls_parameters() RETURNS void LANGUAGE sql AS $$ $$;

-- ORVEX.PKG_ERRO
CREATE OR REPLACE FUNCTION orvex.pkg_erro__mensagem_erro(p_mensagem text) RETURNS varchar
    LANGUAGE plpgsql STABLE AS $$
DECLARE
    r record;
BEGIN
    IF p_mensagem IS NULL OR p_mensagem = '' THEN RETURN NULL; END IF;
    FOR r IN SELECT trecho, mensagem FROM orvex.traducao_erro ORDER BY id_traducao_erro LOOP
        IF r.trecho <> '' AND strpos(lower(p_mensagem), lower(r.trecho)) > 0 THEN
            RETURN r.mensagem;
        END IF;
    END LOOP;
    RETURN btrim(p_mensagem);
END
$$;

-- ORVEX_VEN
CREATE OR REPLACE FUNCTION orvex_ven.pkg_layout_exp__setar_data_utilizacao(
    p_id_layout_exp double precision) RETURNS void LANGUAGE sql AS $$
    UPDATE orvex_ven.layout_exp SET data_utilizacao = orvex_sql.orvex_sysdate()
     WHERE id_layout_exp = p_id_layout_exp
$$;

CREATE OR REPLACE FUNCTION orvex_ven.peso_bruto_produto(
    p_sequencial_produto double precision, p_peso_liquido double precision,
    p_quantidade_pecas double precision, p_quantidade_volumes double precision,
    p_tara_ordem_producao double precision) RETURNS double precision LANGUAGE plpgsql STABLE AS $$
DECLARE
    r record;
    volumes double precision := CASE WHEN p_quantidade_volumes > 0 THEN p_quantidade_volumes ELSE 1 END;
BEGIN
    SELECT coalesce(p.quantidade_embalagem, 0) AS pecas, coalesce(p.embalagem_coletiva, 0) AS coletiva,
           coalesce(p.embalagem_individual, 0) AS individual, coalesce(e.peso, 0) AS caixa
      INTO r
      FROM orvex_ven.produto p LEFT JOIN orvex_ven.embalagem e ON e.id_embalagem = p.id_embalagem
     WHERE p.sequencial_produto = p_sequencial_produto;
    IF NOT FOUND THEN RETURN NULL; END IF;
    RETURN round((coalesce(p_peso_liquido, 0)
        + volumes * (CASE WHEN p_tara_ordem_producao > 0 THEN p_tara_ordem_producao ELSE r.caixa END
                     + r.coletiva)
        + CASE WHEN p_quantidade_pecas > 0 THEN p_quantidade_pecas ELSE r.pecas END * r.individual
        )::numeric, 3)::double precision;
END
$$;

-- ORVEX_PCP.PKG_HISTORICO_HORAS_TABELA_PCP
CREATE OR REPLACE FUNCTION orvex_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(
    p_id_tabela_pcp double precision) RETURNS varchar LANGUAGE sql STABLE AS $$
    SELECT situacao FROM orvex_pcp.historico_horas_tabela_pcp WHERE id_tabela_pcp = p_id_tabela_pcp
     ORDER BY data_inicio DESC, id_historico_horas_tabela_pcp DESC LIMIT 1
$$;
CREATE OR REPLACE FUNCTION orvex_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(
    p_id_tabela_pcp double precision) RETURNS varchar LANGUAGE plpgsql STABLE AS $$
DECLARE
    r record;
    newest varchar;
BEGIN
    SELECT situacao, data_encerramento INTO r FROM orvex_pcp.tabela_pcp
     WHERE id_tabela_pcp = p_id_tabela_pcp;
    IF NOT FOUND THEN RETURN NULL; END IF;
    newest := orvex_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(p_id_tabela_pcp);
    IF r.situacao IN ('F', 'C') OR r.data_encerramento IS NOT NULL OR newest = 'F' THEN
        RETURN 'Finalizada';
    END IF;
    IF newest IS NULL OR newest = '' THEN RETURN 'Não Iniciada'; END IF;
    RETURN 'Iniciada';
END
$$;

-- ORVEX_PCP.PKG_LINHA_PRODUCAO
CREATE OR REPLACE FUNCTION orvex_pcp.pkg_linha_producao__visualizaopturno(
    p_id_tabela_pcp double precision, p_id_linha_producao double precision, p_tipo text)
    RETURNS integer LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN coalesce(id_linha_producao, -1) = p_id_linha_producao THEN 1 ELSE 0 END
      FROM orvex_pcp.tabela_pcp WHERE id_tabela_pcp = p_id_tabela_pcp
$$;

-- ORVEX_PCP.PKG_LOTE_SEPARACAO
CREATE OR REPLACE FUNCTION orvex_pcp.pkg_lote_separacao__etiqueta_lote(
    p_data_lote timestamp, p_codigo_produto text, p_sequencia_lote double precision,
    p_formatacao_lote text) RETURNS varchar LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    mask text := upper(btrim(coalesce(p_formatacao_lote, '')));
    sequence_text text := CASE WHEN p_sequencia_lote IS NULL THEN ''
                               ELSE round(p_sequencia_lote)::bigint::text END;
    product text := coalesce(p_codigo_produto, '');
    out text := '';
    i integer := 1;
    run integer;
    ch text;
    value text;
BEGIN
    IF mask = '' THEN mask := 'YYMMDD-SSS'; END IF;
    WHILE i <= length(mask) LOOP
        IF pg_catalog.substr(mask, i, 4) = 'YYYY' THEN
            out := out || coalesce(pg_catalog.to_char(p_data_lote, 'YYYY'), ''); i := i + 4;
        ELSIF pg_catalog.substr(mask, i, 2) IN ('YY', 'MM', 'DD') THEN
            out := out || coalesce(pg_catalog.to_char(p_data_lote, pg_catalog.substr(mask, i, 2)), '');
            i := i + 2;
        ELSE
            ch := pg_catalog.substr(mask, i, 1);
            IF ch IN ('P', 'S') THEN
                run := 0;
                WHILE i + run <= length(mask) AND pg_catalog.substr(mask, i + run, 1) = ch LOOP
                    run := run + 1;
                END LOOP;
                value := CASE ch WHEN 'P' THEN product ELSE sequence_text END;
                out := out || CASE WHEN length(value) >= run THEN value
                                   ELSE pg_catalog.lpad(value, run, '0') END;
                i := i + run;
            ELSE
                out := out || ch; i := i + 1;
            END IF;
        END IF;
    END LOOP;
    RETURN out;
END
$$;

-- ORVEX_PCP.PKG_CONTA_CORRENTE_LOTE
CREATE OR REPLACE FUNCTION orvex_pcp.pkg_conta_corrente_lote__incluir(
    p_id_lote_entrada double precision, p_id_nota_fiscal double precision,
    p_id_item_nota_fiscal double precision, p_id_romaneio double precision,
    p_id_item_romaneio double precision, p_id_pallet double precision,
    p_sequencial_produto double precision, p_codigo_almoxarifado double precision,
    p_numero_caixa text, p_data_movimento timestamp, p_peso double precision,
    p_id_lote_entrada_origem double precision, p_tipo_movimento double precision,
    p_especie_movimento text, p_observacao text, p_entrada_saida text,
    p_quantidade double precision) RETURNS void LANGUAGE sql AS $$
    INSERT INTO orvex_pcp.conta_corrente_lote (id_conta_corrente_lote, id_lote_entrada,
        id_nota_fiscal, id_item_nota_fiscal, id_romaneio, id_item_romaneio, id_pallet,
        sequencial_produto, codigo_almoxarifado, numero_caixa, data_movimento, peso,
        id_lote_entrada_origem, tipo_movimento, especie_movimento, observacao, entrada_saida,
        quantidade, data_criacao, usuario_criacao)
    VALUES (nextval('orvex_pcp.sq_conta_corrente_lote'), p_id_lote_entrada, p_id_nota_fiscal,
        p_id_item_nota_fiscal, p_id_romaneio, p_id_item_romaneio, p_id_pallet,
        p_sequencial_produto, p_codigo_almoxarifado, p_numero_caixa, p_data_movimento, p_peso,
        p_id_lote_entrada_origem, p_tipo_movimento, p_especie_movimento, p_observacao,
        p_entrada_saida, p_quantidade, orvex_sql.orvex_sysdate(), orvex_sql.orvex_user())
$$;

-- ORVEX_PCP.PKG_PARAMETRO_BALANCA_ITEM
CREATE OR REPLACE FUNCTION orvex_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(
    p_id_parametro_balanca_item double precision, p_porta text) RETURNS void LANGUAGE sql AS $$
    UPDATE orvex_pcp.parametro_balanca_item SET porta = btrim(p_porta)
     WHERE id_parametro_balanca_item = p_id_parametro_balanca_item AND btrim(p_porta) <> ''
$$;

-- ORVEX_FIS.PKG_INCONSISTENCIA_CONTABIL: nothing in this system fills the pending list.
CREATE OR REPLACE FUNCTION orvex_fis.pkg_inconsistencia_contabil__grava_inconsistencia()
    RETURNS void LANGUAGE sql AS $$ $$;
CREATE OR REPLACE FUNCTION orvex_fis.pkg_inconsistencia_contabil__zera_inconsistencia()
    RETURNS void LANGUAGE sql AS $$ $$;

-- Oracle's ROUND takes any number; MOD by zero gives the dividend.
CREATE OR REPLACE FUNCTION orvex_sql.round(double precision, integer) RETURNS double precision
    LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round($1::numeric, $2)::double precision $$;
CREATE OR REPLACE FUNCTION orvex_sql.mod(numeric, numeric) RETURNS numeric LANGUAGE sql
    IMMUTABLE AS $$ SELECT CASE WHEN $2 = 0 THEN $1 ELSE pg_catalog.mod($1, $2) END $$;
CREATE OR REPLACE FUNCTION orvex_sql.mod(bigint, bigint) RETURNS bigint LANGUAGE sql
    IMMUTABLE AS $$ SELECT CASE WHEN $2 = 0 THEN $1 ELSE pg_catalog.mod($1, $2) END $$;
CREATE OR REPLACE FUNCTION orvex_sql.mod(integer, integer) RETURNS integer LANGUAGE sql
    IMMUTABLE AS $$ SELECT CASE WHEN $2 = 0 THEN $1 ELSE pg_catalog.mod($1, $2) END $$;

-- A number mask with the decimal and group characters of an NLS_NUMERIC_CHARACTERS text.
CREATE OR REPLACE FUNCTION orvex_sql.to_char(numeric, text, text) RETURNS text LANGUAGE sql
    IMMUTABLE AS $$
    SELECT translate(pg_catalog.to_char($1, $2), '.,',
                     coalesce(substring($3 from '=''(..)'''), '.,'))
$$;

CREATE OR REPLACE FUNCTION orvex_sql.to_char(double precision, text, text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$ SELECT orvex_sql.to_char($1::numeric, $2, $3) $$;

-- A text where Oracle would convert it to a date (or a number) first.
CREATE OR REPLACE FUNCTION orvex_sql.to_char(text, text) RETURNS text LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN pg_catalog.to_char($1::timestamp, $2);
EXCEPTION WHEN others THEN
    RETURN pg_catalog.to_char($1::numeric, $2);
END
$$;
CREATE OR REPLACE FUNCTION orvex_sql.trunc(text) RETURNS timestamp(0) LANGUAGE sql STABLE AS
    $$ SELECT orvex_sql.trunc($1::timestamp) $$;
CREATE OR REPLACE FUNCTION orvex_sql.nvl2(text, anycompatible, anycompatible)
    RETURNS anycompatible LANGUAGE sql IMMUTABLE AS
    $$ SELECT CASE WHEN $1 IS NOT NULL THEN $2 ELSE $3 END $$;
