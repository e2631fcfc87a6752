-- Schema of the embedded database of the automated production station.
--
-- Tables, views, sequences and indexes that the station, the label jobs, the
-- peripheral routines and the common dialogs read and write. Names are written
-- schema-qualified (orvex, orvex_pcp, orvex_fis, orvex_ven, orvex_mat, orvex_pec);
-- the data layer maps them onto one database file. Foreign keys are not declared
-- because the suite loads its rows in any order; the columns that queries join
-- or filter on carry indexes instead.
--
-- Conventions: whole numbers are INTEGER, kilograms and other fractional amounts
-- DOUBLE PRECISION, dates TIMESTAMP (stored as 'YYYY-MM-DD HH:MM:SS'), flags
-- INTEGER 0/1 and nullable where readers apply nvl. Bodies of the database
-- packages the station calls are documented in database/PACKAGES.md.

-- ===================================================================
-- Engine helpers
-- ===================================================================

-- One-row table for selects that need no table (server clock, sequences, functions).
CREATE TABLE dual (
    dummy VARCHAR(1)
);
INSERT INTO dual (dummy) VALUES ('X');

-- ===================================================================
-- orvex: session, configuration and shared helpers
-- ===================================================================

-- Session settings handed over by the host; rows named '*BDE*...' are read and deleted at start-up.
CREATE TABLE orvex.orvex_session (
    name    VARCHAR(100),
    c_value VARCHAR(4000),
    n_value DOUBLE PRECISION
);

-- Key/value rows a caller writes to use as an IN-list inside its own queries (key 9: chosen orders).
CREATE TABLE orvex.clausula_in (
    chave    INTEGER NOT NULL,
    numero   DOUBLE PRECISION,
    data     TIMESTAMP,
    caracter VARCHAR(4000)
);

-- Product-family configuration, one row.
CREATE TABLE orvex.config_orvex (
    id_config_orvex         INTEGER PRIMARY KEY,
    utiliza_rendimento      INTEGER,
    estacao_esteira_linha_1 VARCHAR(60),
    estacao_esteira_linha_2 VARCHAR(60)
);

-- Companies each database user may work with.
CREATE TABLE orvex.usuario_empresa (
    usuario        VARCHAR(30) NOT NULL,
    codigo_empresa INTEGER NOT NULL,
    PRIMARY KEY (usuario, codigo_empresa)
);

-- Operator wording of raw database error texts: the first row whose fragment occurs in the raw text wins.
CREATE TABLE orvex.traducao_erro (
    id_traducao_erro INTEGER PRIMARY KEY,
    trecho           VARCHAR(200) NOT NULL,
    mensagem         VARCHAR(1000) NOT NULL
);

-- ===================================================================
-- orvex_fis: companies and accounting
-- ===================================================================

-- Companies (plants) of the installation.
CREATE TABLE orvex_fis.empresa (
    codigo_empresa INTEGER PRIMARY KEY,
    razao_social   VARCHAR(100) NOT NULL,
    nome_fantasia  VARCHAR(60),
    cnpj           VARCHAR(20),
    sif            VARCHAR(20),
    logotipo       BLOB
);

-- Accounting inconsistencies recorded by the accounting routines, listed to the operator.
CREATE TABLE orvex_fis.inconsistencia_contabilizacao (
    codigo_empresa  INTEGER,
    data            TIMESTAMP,
    chave           VARCHAR(100),
    especie         VARCHAR(20),
    documento       VARCHAR(60),
    descricao_erro  TEXT,
    usuario_criacao VARCHAR(30)
);

-- ===================================================================
-- orvex: views
-- ===================================================================

-- Companies the session user may use.
CREATE VIEW orvex.empresas_permitidas AS
SELECT ue.codigo_empresa, e.razao_social, e.nome_fantasia
  FROM orvex.usuario_empresa ue
  JOIN orvex_fis.empresa e ON e.codigo_empresa = ue.codigo_empresa
 WHERE ue.usuario = upper(trim(user));

-- ===================================================================
-- orvex_mat: materials and stock
-- ===================================================================

-- Warehouses.
CREATE TABLE orvex_mat.almoxarifado (
    codigo_almoxarifado INTEGER PRIMARY KEY,
    codigo_empresa      INTEGER,
    descricao           VARCHAR(60)
);

-- Materials; a product's default label layout and warehouse come from its material.
CREATE TABLE orvex_mat.material (
    codigo_material     INTEGER PRIMARY KEY,
    descricao           VARCHAR(100),
    id_layout_exp       INTEGER,
    codigo_almoxarifado INTEGER
);

-- Materials parameters per company.
CREATE TABLE orvex_mat.parametro_materiais (
    codigo_empresa       INTEGER PRIMARY KEY,
    dias_futuros_estoque INTEGER
);

-- Stock movement types and their species code.
CREATE TABLE orvex_mat.tipo_movimentacao (
    codigo_tipo_movimentacao INTEGER PRIMARY KEY,
    descricao                VARCHAR(60),
    codigo_especie           VARCHAR(10)
);

-- ===================================================================
-- orvex_ven: products, packaging, sales orders, label layouts
-- ===================================================================

-- Product lines; origem is the process origin of their products.
CREATE TABLE orvex_ven.linha (
    sequencial_linha INTEGER PRIMARY KEY,
    descricao        VARCHAR(60),
    origem           VARCHAR(1)
);

-- Packaging (boxes) with their own weight.
CREATE TABLE orvex_ven.embalagem (
    id_embalagem               INTEGER PRIMARY KEY,
    descricao                  VARCHAR(60),
    peso                       DOUBLE PRECISION,
    utiliza_embalagem_plastica INTEGER,
    peso_embalagem_plastica    DOUBLE PRECISION
);

-- Products (finished goods and raw materials).
CREATE TABLE orvex_ven.produto (
    sequencial_produto          INTEGER PRIMARY KEY,
    codigo_produto              VARCHAR(20) NOT NULL,
    descricao                   VARCHAR(100),
    codigo_barra                VARCHAR(30),
    sequencial_linha            INTEGER,
    codigo_material             INTEGER,
    id_grupo                    INTEGER,
    id_embalagem                INTEGER,
    codigo_almoxarifado         INTEGER,
    codigo_unidade_medida       VARCHAR(5),
    permite_peso_padrao         INTEGER,
    tipo_peso_padrao            VARCHAR(1),
    valida_producao_peso_padrao INTEGER,
    variacao_peso_padrao_minimo DOUBLE PRECISION,
    variacao_peso_padrao_maximo DOUBLE PRECISION,
    quantidade_embalagem        INTEGER,
    embalagem_individual        DOUBLE PRECISION,
    embalagem_coletiva          DOUBLE PRECISION,
    especie_volume              VARCHAR(20),
    peso_liquido                DOUBLE PRECISION,
    peso_bruto                  DOUBLE PRECISION,
    tara_producao               DOUBLE PRECISION,
    tipo_classificacao          VARCHAR(5),
    utiliza_gancheira           INTEGER,
    tara_gancheira              DOUBLE PRECISION,
    tara_carretilha             DOUBLE PRECISION,
    dias_validade               INTEGER,
    calcula_validade_sobre      VARCHAR(1),
    exige_etiqueta_interna      INTEGER,
    ativo                       INTEGER DEFAULT 1
);

-- Product descriptions per label language.
CREATE TABLE orvex_ven.produto_pcp (
    sequencial_produto INTEGER NOT NULL,
    id_idioma          INTEGER NOT NULL,
    descricao          VARCHAR(200),
    PRIMARY KEY (sequencial_produto, id_idioma)
);

-- Sales orders; the slaughter destination decides lot separation and traceability.
CREATE TABLE orvex_ven.ordem_venda (
    id_ordem_venda   INTEGER PRIMARY KEY,
    codigo_empresa   INTEGER,
    codigo_cliente   INTEGER,
    id_destino_abate INTEGER,
    data_emissao     TIMESTAMP,
    descricao        VARCHAR(100)
);

-- Receipts of traced raw material.
CREATE TABLE orvex_ven.recepcao_produto (
    id_recepcao_produto   INTEGER PRIMARY KEY,
    codigo_empresa        INTEGER,
    data_recepcao         TIMESTAMP,
    tipo_certificado      VARCHAR(20),
    certificado_sanitario VARCHAR(60)
);

-- Label layouts: ZPL templates (novo_layout = 1) with their query, or classic record layouts.
CREATE TABLE orvex_ven.layout_exp (
    id_layout_exp          INTEGER PRIMARY KEY,
    descricao              VARCHAR(100),
    prefixo                VARCHAR(20),
    extensao               VARCHAR(10),
    tipo                   VARCHAR(10),
    id_idioma              INTEGER,
    sql                    TEXT,
    ativo                  INTEGER DEFAULT 1,
    novo_layout            INTEGER,
    layout_etiqueta        TEXT,
    layout_etiqueta_300dpi TEXT,
    layout_etiqueta_600dpi TEXT,
    data_utilizacao        TIMESTAMP
);

-- Records (output lines) of a classic layout.
CREATE TABLE orvex_ven.layout_exp_registro (
    id_layout_exp_registro INTEGER PRIMARY KEY,
    id_layout_exp          INTEGER NOT NULL,
    ordem                  INTEGER,
    fixo                   INTEGER
);

-- Fields of a classic layout record: constants or columns of the layout's query.
CREATE TABLE orvex_ven.layout_exp_campo (
    id_layout_exp_campo    INTEGER PRIMARY KEY,
    id_layout_exp_registro INTEGER NOT NULL,
    ordem                  INTEGER,
    tipo                   VARCHAR(1),
    formato                VARCHAR(60),
    tamanho                INTEGER,
    conteudo               VARCHAR(4000),
    nome                   VARCHAR(60),
    elimina_espaco_vazio   INTEGER
);

-- ===================================================================
-- orvex_pcp: production lines, orders, lots, labels, stations
-- ===================================================================

-- Company production parameters (movement types, day start, tares, printing flags).
CREATE TABLE orvex_pcp.parametros (
    codigo_empresa                INTEGER PRIMARY KEY,
    producao                      INTEGER,
    reprocessamento               INTEGER,
    reclassificacao               INTEGER,
    miudos                        INTEGER,
    desossa                       INTEGER,
    tipo_mov_industrializado      INTEGER,
    hora_inicio_dia               TIMESTAMP,
    atualiza_tara_embalagem       INTEGER,
    informar_layout_reprocesso    INTEGER,
    impressao_automatica_producao INTEGER,
    impressao_automatica_miudos   INTEGER,
    impressao_automatica_tendal   INTEGER,
    sql_carne_com_osso            TEXT,
    utiliza_estocagem_producao    INTEGER,
    utiliza_estocagem_miudos      INTEGER,
    tara_carretilha               DOUBLE PRECISION,
    tara_gancheira                DOUBLE PRECISION,
    desmontar_pallet_ler_etq_exp  INTEGER,
    imprime_lote_abate_testeira   INTEGER,
    utiliza_controle_paradas      INTEGER,
    utiliza_controle_producao     INTEGER,
    id_motivo_estorno             INTEGER,
    id_tabela_pcp                 INTEGER
);

-- Box numbering per company.
CREATE TABLE orvex_pcp.parametro_numero_etiqueta (
    codigo_empresa       INTEGER PRIMARY KEY,
    formato_numero_caixa VARCHAR(30),
    imprime_empresa      INTEGER
);

-- Lot parameters (lot number and the operation it stands for).
CREATE TABLE orvex_pcp.parametro_lote (
    id_parametro_lote INTEGER PRIMARY KEY,
    codigo_empresa    INTEGER,
    numero_lote       INTEGER,
    operacao          VARCHAR(2),
    descricao         VARCHAR(60)
);

-- Production lines, with the automated conveyor settings of each.
CREATE TABLE orvex_pcp.linha_producao (
    id_linha_producao              INTEGER PRIMARY KEY,
    codigo_empresa                 INTEGER NOT NULL,
    descricao                      VARCHAR(100),
    ativa                          INTEGER,
    codigo_almoxarifado_producao   INTEGER,
    tipo_processo                  VARCHAR(2),
    codigo_fabrica                 VARCHAR(10),
    utiliza_esteira_automatizada   INTEGER,
    fornecedor_esteira_automat     VARCHAR(30),
    host_automatizacao             VARCHAR(100),
    port_automatizacao             INTEGER,
    timeout_pesagem                INTEGER,
    imprime_etiqueta_erro          INTEGER,
    id_layout_pre_etq_erro         INTEGER,
    id_layout_pre_etq_produto      INTEGER,
    id_layout_pre_etq_quantidade   INTEGER,
    id_layout_etq_entrada_desossa  INTEGER,
    desativar_controle_pc_produz   INTEGER,
    permite_selecionar_op          INTEGER,
    lote_abate_etiqueta_op_destino INTEGER,
    informar_qtde_pecas            INTEGER,
    possui_etapas_producao         INTEGER,
    localiza_op_said_prod_codbarra INTEGER,
    identifica_produto_produzir    INTEGER,
    permite_alt_dt_impres_sd_prd   INTEGER
);

-- Lines each database user may run.
CREATE TABLE orvex_pcp.usuario_linha_producao (
    usuario           VARCHAR(30) NOT NULL,
    id_linha_producao INTEGER NOT NULL,
    PRIMARY KEY (usuario, id_linha_producao)
);

-- Production processes.
CREATE TABLE orvex_pcp.processo (
    id_processo    INTEGER PRIMARY KEY,
    codigo_empresa INTEGER,
    descricao      VARCHAR(100),
    ativo          INTEGER DEFAULT 1
);

-- Processes of a line, in sequence, with their weighing modes ('A' automatic, 'M' manual).
CREATE TABLE orvex_pcp.linha_producao_processo (
    id_linha_producao_processo INTEGER PRIMARY KEY,
    id_linha_producao          INTEGER NOT NULL,
    id_processo                INTEGER NOT NULL,
    sequencia                  INTEGER,
    pesagem_entrada            VARCHAR(1),
    pesagem_saida              VARCHAR(1),
    agrupar                    VARCHAR(20),
    imprimir_etiqueta          INTEGER,
    codigo_almoxarifado        INTEGER
);

-- Product families and groups (yield and traceability parameters).
CREATE TABLE orvex_pcp.familia (
    id_familia INTEGER PRIMARY KEY,
    descricao  VARCHAR(60)
);

-- Product groups of a family.
CREATE TABLE orvex_pcp.grupo (
    id_grupo   INTEGER PRIMARY KEY,
    id_familia INTEGER,
    descricao  VARCHAR(60)
);

-- Raw materials whose yield a family tracks.
CREATE TABLE orvex_pcp.familia_materia_prima (
    id_familia      INTEGER NOT NULL,
    codigo_material INTEGER NOT NULL,
    PRIMARY KEY (id_familia, codigo_material)
);

-- Raw-material products of a group.
CREATE TABLE orvex_pcp.grupo_materia_prima (
    id_grupo           INTEGER NOT NULL,
    sequencial_produto INTEGER NOT NULL,
    PRIMARY KEY (id_grupo, sequencial_produto)
);

-- Groups a product is composed of, and products that make up a group.
CREATE TABLE orvex_pcp.familia_composicao_produto (
    sequencial_produto INTEGER NOT NULL,
    id_grupo           INTEGER NOT NULL,
    PRIMARY KEY (sequencial_produto, id_grupo)
);

-- Production orders (OP) of a line and day.
CREATE TABLE orvex_pcp.tabela_pcp (
    id_tabela_pcp       INTEGER PRIMARY KEY,
    codigo_empresa      INTEGER,
    id_linha_producao   INTEGER,
    descricao           VARCHAR(100),
    data_programacao    TIMESTAMP,
    situacao            VARCHAR(1),
    prioridade          INTEGER,
    origem              VARCHAR(1),
    operacao            VARCHAR(2),
    id_ordem_venda      INTEGER,
    id_familia          INTEGER,
    lote_abate_etiqueta INTEGER,
    data_fechamento     TIMESTAMP,
    usuario_fechamento  VARCHAR(30),
    data_encerramento   TIMESTAMP
);

-- Items (products) of a production order with their limits, dates and layouts.
CREATE TABLE orvex_pcp.item_tabela_pcp (
    id_item_tabela_pcp            INTEGER PRIMARY KEY,
    id_tabela_pcp                 INTEGER NOT NULL,
    sequencial_produto            INTEGER NOT NULL,
    situacao                      VARCHAR(1),
    prioridade_producao           INTEGER,
    id_processo                   INTEGER,
    id_ordem_venda                INTEGER,
    quantidade_produzir           DOUBLE PRECISION,
    quantidade_produzida          DOUBLE PRECISION,
    tolerancia                    DOUBLE PRECISION,
    tipo_unidade_medida           VARCHAR(2),
    qtd_minima_pecas              INTEGER,
    qtd_maxima_pecas              INTEGER,
    limite_minimo_peso            DOUBLE PRECISION,
    limite_maximo_peso            DOUBLE PRECISION,
    percentual_variacao_embalagem DOUBLE PRECISION,
    tara_ordem_producao           DOUBLE PRECISION,
    tara_embalagem                DOUBLE PRECISION,
    fator_rastreabilidade_desossa DOUBLE PRECISION,
    id_parametro_lote             INTEGER,
    id_idioma                     INTEGER,
    id_layout_exp                 INTEGER,
    id_layout_exp_reprocesso      INTEGER,
    data_producao                 TIMESTAMP,
    data_etiqueta                 TIMESTAMP,
    data_abate                    TIMESTAMP,
    dias_validade                 INTEGER,
    dias_congelamento             INTEGER,
    imprime_validade              INTEGER,
    sexo                          VARCHAR(1),
    imprime_etiqueta_pallet       INTEGER,
    id_layout_etiqueta_pallet     INTEGER,
    quantidade_produzida_pallet   DOUBLE PRECISION,
    unidade_produzida_pallet      VARCHAR(1),
    enderecar_automaticamente     INTEGER,
    id_endereco_almoxarifado      INTEGER,
    pallet_distinto               INTEGER
);

-- Start/stop history of production orders (production control).
CREATE TABLE orvex_pcp.historico_horas_tabela_pcp (
    id_historico_horas_tabela_pcp INTEGER PRIMARY KEY,
    id_tabela_pcp                 INTEGER NOT NULL,
    data_inicio                   TIMESTAMP,
    data_fim                      TIMESTAMP,
    situacao                      VARCHAR(1),
    usuario_criacao               VARCHAR(30)
);

-- Production runs of an order (deboning weighings refer to them).
CREATE TABLE orvex_pcp.ordem_producao (
    id_ordem_producao INTEGER PRIMARY KEY,
    id_tabela_pcp     INTEGER,
    data_producao     TIMESTAMP
);

-- Pre-labels printed in packing; one per box, filled in when the box is weighed and lotted.
CREATE TABLE orvex_pcp.pre_etiqueta (
    id_pre_etiqueta        INTEGER PRIMARY KEY,
    id_alfa                VARCHAR(20),
    id_linha_producao      INTEGER,
    sequencial_produto     INTEGER,
    id_tabela_pcp          INTEGER,
    amostra                VARCHAR(1),
    data_coleta_amostra    TIMESTAMP,
    amostra_automatica     INTEGER,
    data_separacao_amostra TIMESTAMP,
    user_separacao_amostra VARCHAR(30),
    peso_liquido           DOUBLE PRECISION,
    tara                   DOUBLE PRECISION,
    pecas                  INTEGER,
    id_lote_separacao      INTEGER,
    sequencia_etiqueta     INTEGER,
    ultima_etiqueta_lote   INTEGER,
    data_criacao           TIMESTAMP
);

-- Separation lots: boxes of one product and day grouped up to a weight limit.
CREATE TABLE orvex_pcp.lote_separacao (
    id_lote_separacao  INTEGER PRIMARY KEY,
    codigo_empresa     INTEGER,
    data_lote          TIMESTAMP,
    sequencial_produto INTEGER,
    sequencia_lote     INTEGER,
    peso_limite_lote   DOUBLE PRECISION,
    peso_produzido     DOUBLE PRECISION,
    total_amostras     INTEGER,
    situacao           VARCHAR(1)
);

-- Stock lot entries: one row per produced box.
CREATE TABLE orvex_pcp.lote_entrada (
    id_lote_entrada           INTEGER PRIMARY KEY,
    numero_caixa              VARCHAR(20),
    data_producao             TIMESTAMP,
    sequencial_produto        INTEGER,
    peso                      DOUBLE PRECISION,
    quantidade                INTEGER,
    tipo_movimento            INTEGER,
    especie_movimento         VARCHAR(10),
    data_validade             TIMESTAMP,
    data_etiqueta             TIMESTAMP,
    data_impressa             TIMESTAMP,
    data_abate                TIMESTAMP,
    data_congelamento         TIMESTAMP,
    tipo_embalagem            INTEGER,
    tara_total                DOUBLE PRECISION,
    tara_embalagem            DOUBLE PRECISION,
    tara_caixa                DOUBLE PRECISION,
    estorno                   INTEGER,
    cancelado                 INTEGER,
    segunda_via               INTEGER,
    reprocessamento           INTEGER,
    reimpressao               INTEGER,
    producao                  INTEGER,
    liberado                  INTEGER,
    codigo_almoxarifado       INTEGER,
    usuario_criacao           VARCHAR(30),
    id_idioma                 INTEGER,
    sexo                      VARCHAR(1),
    origem                    VARCHAR(1),
    nome_terminal             VARCHAR(60),
    id_tabela_pcp             INTEGER,
    id_item_tabela_pcp        INTEGER,
    id_parametro_lote         INTEGER,
    id_linha_producao         INTEGER,
    codigo_sif                VARCHAR(20),
    id_ordem_venda            INTEGER,
    id_lote_anterior          INTEGER,
    id_local_producao         INTEGER,
    id_pallet                 INTEGER,
    peso_padrao_real          DOUBLE PRECISION,
    id_processo               INTEGER,
    agruparprocesso           VARCHAR(20),
    utiliza_processo_producao INTEGER,
    qtde_vara                 DOUBLE PRECISION,
    tara_total_vara           DOUBLE PRECISION,
    peso_recipiente           DOUBLE PRECISION,
    id_recipiente_industrial  INTEGER,
    id_recepcao_origem        INTEGER,
    id_rastreio_origem        INTEGER,
    id_item_recepcao_produto  INTEGER,
    id_item_lote_devolucao    INTEGER
);

-- Lot entries taken back because their label was not printed, with the reason.
CREATE TABLE orvex_pcp.lote_entrada_nao_impressa (
    id_lote_entrada    INTEGER PRIMARY KEY,
    numero_caixa       VARCHAR(20),
    sequencial_produto INTEGER,
    peso               DOUBLE PRECISION,
    id_linha_producao  INTEGER,
    id_tabela_pcp      INTEGER,
    motivo             VARCHAR(4000),
    data_criacao       TIMESTAMP,
    usuario_criacao    VARCHAR(30)
);

-- Production log of the automated station: one row per processed box and per link error.
CREATE TABLE orvex_pcp.producao_automatica (
    id_producao_automatica INTEGER PRIMARY KEY,
    id_linha_producao      INTEGER,
    id_pre_etiqueta        INTEGER,
    id_lote_entrada        INTEGER,
    id_tabela_pcp          INTEGER,
    data_producao          TIMESTAMP,
    data_criacao           TIMESTAMP,
    usuario_criacao        VARCHAR(30),
    string_plc             VARCHAR(200),
    mensagem_erro          VARCHAR(1000),
    origem_automatica      INTEGER DEFAULT 1
);

-- Pieces of a lot entry that came from each slaughter lot.
CREATE TABLE orvex_pcp.lote_entrada_lote_abate (
    id_lote_entrada_lote_abate INTEGER PRIMARY KEY,
    id_lote_entrada            INTEGER NOT NULL,
    id_lote_abate              INTEGER NOT NULL,
    quantidade_peca            INTEGER
);

-- Internal labels, linked to the lot entry of the box that carries them.
CREATE TABLE orvex_pcp.etiqueta_interna (
    id_etiqueta_interna INTEGER PRIMARY KEY,
    id_lote_entrada     INTEGER,
    codigo_barra        VARCHAR(60),
    quantidade          INTEGER,
    data_criacao        TIMESTAMP
);

-- Second copies of box labels.
CREATE TABLE orvex_pcp.segunda_via (
    id_lote_entrada       INTEGER,
    id_motivo_segunda_via INTEGER,
    estacao               VARCHAR(60)
);

-- Storage shelves; sequencial_produto null = loose shelf.
CREATE TABLE orvex_pcp.prateleira (
    id_prateleira      INTEGER PRIMARY KEY,
    numero_prateleira  INTEGER,
    sequencial_produto INTEGER,
    corredor           VARCHAR(10)
);

-- Slots of a shelf; id_lote_entrada null = free.
CREATE TABLE orvex_pcp.item_prateleira (
    id_item_prateleira INTEGER PRIMARY KEY,
    id_prateleira      INTEGER NOT NULL,
    ordem              INTEGER,
    id_lote_entrada    INTEGER
);

-- Stock account movements of lot entries.
CREATE TABLE orvex_pcp.conta_corrente_lote (
    id_conta_corrente_lote INTEGER PRIMARY KEY,
    id_lote_entrada        INTEGER,
    id_nota_fiscal         INTEGER,
    id_item_nota_fiscal    INTEGER,
    id_romaneio            INTEGER,
    id_item_romaneio       INTEGER,
    id_pallet              INTEGER,
    sequencial_produto     INTEGER,
    codigo_almoxarifado    INTEGER,
    numero_caixa           VARCHAR(20),
    data_movimento         TIMESTAMP,
    peso                   DOUBLE PRECISION,
    id_lote_entrada_origem INTEGER,
    tipo_movimento         INTEGER,
    especie_movimento      VARCHAR(10),
    observacao             VARCHAR(400),
    entrada_saida          VARCHAR(1),
    quantidade             INTEGER,
    data_criacao           TIMESTAMP,
    usuario_criacao        VARCHAR(30)
);

-- Traced raw-material items of a receipt.
CREATE TABLE orvex_pcp.recepcao_item_rastreado (
    id_recepcao_item_rastreado INTEGER PRIMARY KEY,
    id_recepcao_produto        INTEGER,
    sequencial_produto         INTEGER,
    ignorar_recepcao           INTEGER,
    sif                        VARCHAR(20),
    tipo                       VARCHAR(20),
    documento                  VARCHAR(60),
    data_producao              TIMESTAMP,
    data_validade              TIMESTAMP,
    lote                       VARCHAR(30)
);

-- Scale models and the layout of their data strings.
CREATE TABLE orvex_pcp.balanca (
    id_balanca                    INTEGER PRIMARY KEY,
    nome_modelo_balanca           VARCHAR(60),
    rotina                        VARCHAR(1),
    caracter_inicio               INTEGER,
    caracter_fim                  INTEGER,
    posicao_carater_estabilizacao INTEGER,
    caracter_peso                 VARCHAR(5),
    posicao_inicio_peso           INTEGER,
    tamanho_peso                  INTEGER,
    casas_decimais_peso           INTEGER,
    utiliza_estabilizacao_balanca INTEGER,
    quantidade_verificacao_peso   INTEGER,
    protocolo_captura_peso        INTEGER,
    forma_envio_peso              INTEGER,
    posicao_inicio_seq_pesagem    INTEGER,
    tamanho_seq_pesagem           INTEGER
);

-- Peripheral settings of a work station (per company and station name): scale defaults, readers,
-- pH reader, classification equipment, printer ports, conveyor PLC tags.
CREATE TABLE orvex_pcp.parametro_balanca (
    id_parametro_balanca           INTEGER PRIMARY KEY,
    codigo_empresa                 INTEGER NOT NULL,
    estacao                        VARCHAR(60) NOT NULL,
    balanca                        VARCHAR(60),
    porta                          VARCHAR(200),
    bits_segundos                  INTEGER,
    bits_dados                     INTEGER,
    bits_parada                    DOUBLE PRECISION,
    paridade                       VARCHAR(20),
    controle_fluxo                 VARCHAR(20),
    armazena_buffer                INTEGER,
    caracter_estab                 VARCHAR(5),
    caracter_zerada                VARCHAR(5),
    casas_decimais_arredonda_peso  INTEGER,
    inicio_string                  INTEGER,
    fim_string                     INTEGER,
    intervalo_peso                 INTEGER,
    mascara_string_peso            VARCHAR(60),
    numero_decimais                INTEGER,
    posicoes_estab                 INTEGER,
    posicoes_peso                  INTEGER,
    quantidade_verificacao_peso    INTEGER,
    sleep                          INTEGER,
    tamanho_string                 INTEGER,
    utiliza_estabilizacao_balanca  INTEGER,
    utiliza_estabilizacao_balancao INTEGER,
    variacao_verificacao_peso      DOUBLE PRECISION,
    porta_leitor                   VARCHAR(200),
    tipo_leitor                    VARCHAR(1),
    string_inicio_leitor           VARCHAR(20),
    string_fim_leitor              VARCHAR(20),
    bits_segundos_leitor           INTEGER,
    bits_dados_leitor              INTEGER,
    bits_parada_leitor             DOUBLE PRECISION,
    paridade_leitor                VARCHAR(20),
    controle_fluxo_leitor          VARCHAR(20),
    enviar_feedback_leitor_serial  INTEGER,
    ativa_leitor_2                 INTEGER,
    porta_leitor_2                 VARCHAR(200),
    tipo_leitor_2                  VARCHAR(1),
    string_inicio_leitor_2         VARCHAR(20),
    string_fim_leitor_2            VARCHAR(20),
    bits_segundos_leitor_2         INTEGER,
    bits_dados_leitor_2            INTEGER,
    bits_parada_leitor_2           DOUBLE PRECISION,
    paridade_leitor_2              VARCHAR(20),
    controle_fluxo_leitor_2        VARCHAR(20),
    tamanho_string_leitor_2        INTEGER,
    env_feedback_leitor_serial_2   INTEGER,
    utiliza_leitor_ph              INTEGER,
    porta_leitor_ph                VARCHAR(200),
    tipo_leitor_ph                 VARCHAR(1),
    string_inicio_leitor_ph        VARCHAR(20),
    string_fim_leitor_ph           VARCHAR(20),
    bits_segundos_leitor_ph        INTEGER,
    bits_dados_leitor_ph           INTEGER,
    bits_parada_leitor_ph          DOUBLE PRECISION,
    paridade_leitor_ph             VARCHAR(20),
    controle_fluxo_leitor_ph       VARCHAR(20),
    tamanho_string_leitor_ph       INTEGER,
    tamanho_medicao_ph             INTEGER,
    posicao_inicio_medicao_ph      INTEGER,
    numero_decimais_medicao_ph     INTEGER,
    equip_clas_utiliza             INTEGER,
    equip_clas_confirmacao_auto    INTEGER,
    equip_clas_carc_ini_str        VARCHAR(20),
    equip_clas_carc_fim_str        VARCHAR(20),
    equip_clas_porta               VARCHAR(200),
    equip_clas_bits_segundos       INTEGER,
    equip_clas_bits_dados          INTEGER,
    equip_clas_bits_parada         DOUBLE PRECISION,
    equip_clas_paridade            VARCHAR(20),
    equip_clas_controle_fluxo      VARCHAR(20),
    equip_clas_inicio_toucinho     INTEGER,
    equip_clas_tamanho_toucinho    INTEGER,
    equip_clas_inicio_lombo        INTEGER,
    equip_clas_tamanho_lombo       INTEGER,
    equip_clas_inicio_pcm          INTEGER,
    equip_clas_tamanho_pcm         INTEGER,
    usa_spool_impressao_etiqueta   INTEGER,
    terminal_sem_porta_serial      INTEGER,
    utiliza_rfid                   INTEGER,
    trocar_prod_balanca_zerada     INTEGER,
    terminal_dif                   INTEGER,
    porta_impressora_1             VARCHAR(200),
    porta_impressora_2             VARCHAR(200),
    resolucao_impressora_zebra     VARCHAR(1),
    plc_comunicacao                VARCHAR(30),
    plc_tag_server                 VARCHAR(100),
    plc_tag_identificador          VARCHAR(100),
    plc_tag_read_item1             VARCHAR(100),
    plc_tag_write_item1            VARCHAR(100)
);

-- Scales of a work station; item settings override the station's when not null.
CREATE TABLE orvex_pcp.parametro_balanca_item (
    id_parametro_balanca_item     INTEGER PRIMARY KEY,
    id_parametro_balanca          INTEGER NOT NULL,
    id_balanca                    INTEGER,
    descricao_balanca             VARCHAR(60),
    padrao                        INTEGER,
    comunicacao                   VARCHAR(1),
    porta                         VARCHAR(200),
    ip                            VARCHAR(60),
    ip_porta                      INTEGER,
    detectar_porta_serial         INTEGER,
    bits_segundos                 INTEGER,
    bits_dados                    INTEGER,
    bits_parada                   DOUBLE PRECISION,
    paridade                      VARCHAR(20),
    controle_fluxo                VARCHAR(20),
    armazena_buffer               INTEGER,
    tamanho_buffer                INTEGER,
    caracter_estab                VARCHAR(5),
    caracter_zerada               VARCHAR(5),
    casas_decimais_arredonda_peso INTEGER,
    inicio_string                 INTEGER,
    fim_string                    INTEGER,
    intervalo_peso                INTEGER,
    mascara_string_peso           VARCHAR(60),
    numero_decimais               INTEGER,
    posicoes_estab                INTEGER,
    posicoes_peso                 INTEGER,
    quantidade_verificacao_peso   INTEGER,
    sleep                         INTEGER,
    tamanho_string                INTEGER,
    utiliza_estabilizacao_balanca INTEGER,
    variacao_verificacao_peso     DOUBLE PRECISION,
    comando_leitura_balanca       INTEGER,
    protocolo_captura_peso        INTEGER,
    forma_envio_peso              INTEGER,
    posicao_inicio_seq_pesagem    INTEGER,
    tamanho_seq_pesagem           INTEGER
);

-- ===================================================================
-- orvex_pec: slaughter and deboning
-- ===================================================================

-- Livestock parameters per company.
CREATE TABLE orvex_pec.parametros (
    codigo_empresa INTEGER PRIMARY KEY,
    habilitado_ue  INTEGER
);

-- Slaughter destinations (markets) with their lot separation, sampling and traceability rules.
CREATE TABLE orvex_pec.destino_abate (
    id_destino_abate            INTEGER PRIMARY KEY,
    sigla                       VARCHAR(10),
    descricao                   VARCHAR(100),
    mercado_interno             INTEGER,
    tipo_destino                VARCHAR(1),
    modelo_rastreabilidade      VARCHAR(1),
    utiliza_controle_peca       INTEGER,
    data_producao_data_abate    INTEGER,
    exige_etiqueta_interna      INTEGER,
    utiliza_separacao_lote      INTEGER,
    qtde_maxima_kg_lote         DOUBLE PRECISION,
    formatacao_lote             VARCHAR(60),
    tempo_parada_lote           DOUBLE PRECISION,
    controle_lote_por_op        INTEGER,
    programado_op               INTEGER,
    utiliza_coleta_lote         INTEGER,
    coleta_primeira_caixa_lote  INTEGER,
    coleta_ultima_caixa_lote    INTEGER,
    coleta_aleatoria_caixa_lote INTEGER,
    qtde_caixa_coleta_lote      INTEGER
);

-- Cattle purchase orders.
CREATE TABLE orvex_pec.ordem_compra_gado (
    id_ordem_compra_gado INTEGER PRIMARY KEY,
    codigo_empresa       INTEGER,
    data_abate           TIMESTAMP
);

-- Slaughter lots of a purchase order.
CREATE TABLE orvex_pec.lote_abate (
    id_lote_abate        INTEGER PRIMARY KEY,
    id_ordem_compra_gado INTEGER,
    codigo_empresa       INTEGER,
    data_abate           TIMESTAMP
);

-- Carcass weighings of a slaughter lot.
CREATE TABLE orvex_pec.carcaca_pesagem (
    id_carcaca_pesagem INTEGER PRIMARY KEY,
    id_lote_abate      INTEGER,
    sequencia          INTEGER,
    banda              INTEGER,
    peso               DOUBLE PRECISION,
    data_pesagem       TIMESTAMP
);

-- Slaughter records per carcass (badge, classification, label printing marks).
CREATE TABLE orvex_pec.registro_abate (
    id_registro_abate       INTEGER PRIMARY KEY,
    codigo_empresa          INTEGER,
    id_lote_abate           INTEGER,
    id_carcaca_pesagem      INTEGER,
    cracha                  VARCHAR(20),
    data_abate              TIMESTAMP,
    resultado_classificacao VARCHAR(2),
    imprimiu                INTEGER,
    segunda_via             INTEGER,
    usuario_segunda_via     VARCHAR(30)
);

-- Deboning weighings of raw material into a production run.
CREATE TABLE orvex_pec.pesagem_desossa (
    id_pesagem_desossa INTEGER PRIMARY KEY,
    id_ordem_producao  INTEGER,
    sequencial_produto INTEGER,
    peso               DOUBLE PRECISION,
    data_pesagem       TIMESTAMP
);

-- ===================================================================
-- Sequences
-- ===================================================================

CREATE SEQUENCE orvex_pcp.sq_producao_automatica;
CREATE SEQUENCE orvex_pcp.sq_lote_entrada;
CREATE SEQUENCE orvex_pcp.sq_numero_caixa;
CREATE SEQUENCE orvex_pcp.sq_lote_separacao;
CREATE SEQUENCE orvex_pcp.sq_lote_entrada_lote_abate;
CREATE SEQUENCE orvex_pcp.sq_conta_corrente_lote;

-- ===================================================================
-- Indexes
-- ===================================================================

-- Session hand-over and IN-list helpers are read by name / key.
CREATE INDEX orvex.ix_orvex_session_name ON orvex.orvex_session (name);
CREATE INDEX orvex.ix_clausula_in_chave ON orvex.clausula_in (chave, numero);

-- Products are looked up by code on every box.
CREATE INDEX orvex_ven.ix_produto_codigo ON orvex_ven.produto (codigo_produto);
CREATE INDEX orvex_ven.ix_produto_grupo ON orvex_ven.produto (id_grupo);
CREATE INDEX orvex_ven.ix_ordem_venda_destino ON orvex_ven.ordem_venda (id_destino_abate);
CREATE INDEX orvex_ven.ix_layout_exp_registro_layout ON orvex_ven.layout_exp_registro (id_layout_exp, ordem);
CREATE INDEX orvex_ven.ix_layout_exp_campo_registro ON orvex_ven.layout_exp_campo (id_layout_exp_registro, ordem);

-- Lines by company; processes by line.
CREATE INDEX orvex_pcp.ix_linha_producao_empresa ON orvex_pcp.linha_producao (codigo_empresa);
CREATE INDEX orvex_pcp.ix_usuario_linha_producao_linha ON orvex_pcp.usuario_linha_producao (id_linha_producao);
CREATE INDEX orvex_pcp.ix_linha_producao_processo_linha ON orvex_pcp.linha_producao_processo (id_linha_producao, sequencia);

-- Order search: open orders of a line and day, items of an order and of a product.
CREATE INDEX orvex_pcp.ix_tabela_pcp_linha_data ON orvex_pcp.tabela_pcp (id_linha_producao, data_programacao);
CREATE INDEX orvex_pcp.ix_item_tabela_pcp_tabela ON orvex_pcp.item_tabela_pcp (id_tabela_pcp, sequencial_produto);
CREATE INDEX orvex_pcp.ix_item_tabela_pcp_produto ON orvex_pcp.item_tabela_pcp (sequencial_produto, situacao);
CREATE INDEX orvex_pcp.ix_historico_horas_tabela ON orvex_pcp.historico_horas_tabela_pcp (id_tabela_pcp);
CREATE INDEX orvex_pcp.ix_ordem_producao_tabela ON orvex_pcp.ordem_producao (id_tabela_pcp);

-- Pre-labels: by alphanumeric code (conveyor messages), by separation lot, by product and order.
CREATE INDEX orvex_pcp.ix_pre_etiqueta_alfa ON orvex_pcp.pre_etiqueta (id_alfa);
CREATE INDEX orvex_pcp.ix_pre_etiqueta_lote_separacao ON orvex_pcp.pre_etiqueta (id_lote_separacao);
CREATE INDEX orvex_pcp.ix_pre_etiqueta_produto_op ON orvex_pcp.pre_etiqueta (sequencial_produto, id_tabela_pcp, data_criacao);

-- Separation lots: the day's newest lot of a product, the day's highest lot number.
CREATE INDEX orvex_pcp.ix_lote_separacao_produto_data ON orvex_pcp.lote_separacao (sequencial_produto, data_lote);
CREATE INDEX orvex_pcp.ix_lote_separacao_data ON orvex_pcp.lote_separacao (data_lote, sequencia_lote);

-- Lot entries: produced amount of an order item (its weights read from the index alone),
-- raw-material balance of an order,
-- a product's day, box number look-ups, traced receipts, reprocessed entries.
CREATE INDEX orvex_pcp.ix_lote_entrada_item ON orvex_pcp.lote_entrada (id_item_tabela_pcp, producao, peso);
CREATE INDEX orvex_pcp.ix_lote_entrada_tabela_produto ON orvex_pcp.lote_entrada (id_tabela_pcp, sequencial_produto);
CREATE INDEX orvex_pcp.ix_lote_entrada_produto_data ON orvex_pcp.lote_entrada (sequencial_produto, data_producao);
CREATE INDEX orvex_pcp.ix_lote_entrada_numero_caixa ON orvex_pcp.lote_entrada (numero_caixa);
CREATE INDEX orvex_pcp.ix_lote_entrada_rastreio ON orvex_pcp.lote_entrada (id_rastreio_origem);
CREATE INDEX orvex_pcp.ix_lote_entrada_anterior ON orvex_pcp.lote_entrada (id_lote_anterior);

-- Production log: the window's grid (day and line), the box-already-used check (pre-label),
-- the link from a lot entry back to its log row.
CREATE INDEX orvex_pcp.ix_producao_automatica_data ON orvex_pcp.producao_automatica (data_criacao);
CREATE INDEX orvex_pcp.ix_producao_automatica_linha ON orvex_pcp.producao_automatica (id_linha_producao, data_criacao);
CREATE INDEX orvex_pcp.ix_producao_automatica_pre_etq ON orvex_pcp.producao_automatica (id_pre_etiqueta, id_lote_entrada);
CREATE INDEX orvex_pcp.ix_producao_automatica_lote ON orvex_pcp.producao_automatica (id_lote_entrada);

-- Label bookkeeping: slaughter lots, shelves, stock account, internal labels, second copies.
CREATE INDEX orvex_pcp.ix_lote_entrada_lote_abate ON orvex_pcp.lote_entrada_lote_abate (id_lote_entrada, id_lote_abate);
CREATE INDEX orvex_pcp.ix_item_prateleira_prateleira ON orvex_pcp.item_prateleira (id_prateleira, ordem);
CREATE INDEX orvex_pcp.ix_item_prateleira_lote ON orvex_pcp.item_prateleira (id_lote_entrada);
CREATE INDEX orvex_pcp.ix_prateleira_produto ON orvex_pcp.prateleira (sequencial_produto);
CREATE INDEX orvex_pcp.ix_conta_corrente_lote_lote ON orvex_pcp.conta_corrente_lote (id_lote_entrada, data_criacao);
CREATE INDEX orvex_pcp.ix_etiqueta_interna_lote ON orvex_pcp.etiqueta_interna (id_lote_entrada);
CREATE INDEX orvex_pcp.ix_segunda_via_lote ON orvex_pcp.segunda_via (id_lote_entrada);
CREATE INDEX orvex_pcp.ix_recepcao_item_rastreado_rec ON orvex_pcp.recepcao_item_rastreado (id_recepcao_produto);

-- Station peripherals: parameters by company and station, scale items by station.
CREATE INDEX orvex_pcp.ix_parametro_balanca_estacao ON orvex_pcp.parametro_balanca (codigo_empresa, estacao);
CREATE INDEX orvex_pcp.ix_parametro_balanca_item_pb ON orvex_pcp.parametro_balanca_item (id_parametro_balanca);

-- Slaughter records by badge and day; weighings by run and lot.
CREATE INDEX orvex_pec.ix_registro_abate_data ON orvex_pec.registro_abate (data_abate, codigo_empresa);
CREATE INDEX orvex_pec.ix_registro_abate_lote ON orvex_pec.registro_abate (id_lote_abate, id_carcaca_pesagem);
CREATE INDEX orvex_pec.ix_carcaca_pesagem_lote ON orvex_pec.carcaca_pesagem (id_lote_abate);
CREATE INDEX orvex_pec.ix_lote_abate_ordem ON orvex_pec.lote_abate (id_ordem_compra_gado);
CREATE INDEX orvex_pec.ix_pesagem_desossa_ordem ON orvex_pec.pesagem_desossa (id_ordem_producao);
