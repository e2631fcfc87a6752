-- Demonstration plant, loaded after schema.sql.
--
-- One company with four automated conveyor lines, one per channel (serial reader
-- and scale, Aplipack, Torfresma, Asuan), today's open production orders on each
-- line, three products, fifty unused pre-labels, a ZPL box label, a classic box
-- label, a ZPL error pre-label and the peripheral settings of this computer.
--
-- Bound by the host: :NOME_ESTACAO (this computer's station name, upper case),
-- :USUARIO (the session user, upper case), :DEMO_DIR (folder for output files and
-- for the device links the simulators create).
--
-- Ids that matter:
--   lines 1 serial reader + scale, 2 Aplipack (127.0.0.1:9101), 3 Torfresma (port 9102), 4 Asuan (PLC at opc.tcp://127.0.0.1:9104)
--   orders 501..504 (one per line, programmed for today), items 5011..5043
--   products 1001, 1002, 1003 (sequencial_produto 101, 102, 103; 1003 uses a standard weight)
--   pre-labels 1000000001..1000000020 line 1, ..21..30 line 2, ..31..40 line 3, ..41..50 line 4
--   layouts 1 ZPL box label, 2 classic box label, 3 ZPL error pre-label

-- Company 1.
INSERT INTO orvex_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cnpj, sif) VALUES (1, 'Frigorífico Modelo Ltda', 'Frigorífico Modelo', '00.000.000/0001-00', '4507');

-- The session user may work with company 1.
INSERT INTO orvex.usuario_empresa (usuario, codigo_empresa) VALUES (:USUARIO, 1);

-- Product-family configuration; this computer drives the print acknowledgement of conveyor line 1.
INSERT INTO orvex.config_orvex (id_config_orvex, utiliza_rendimento, estacao_esteira_linha_1, estacao_esteira_linha_2) VALUES (1, 0, :NOME_ESTACAO, NULL);

-- Operator wording of common database errors.
INSERT INTO orvex.traducao_erro (id_traducao_erro, trecho, mensagem) VALUES (1, 'UNIQUE constraint failed', 'Registro já cadastrado. Verifique os dados informados.');
INSERT INTO orvex.traducao_erro (id_traducao_erro, trecho, mensagem) VALUES (2, 'duplicate key value', 'Registro já cadastrado. Verifique os dados informados.');
INSERT INTO orvex.traducao_erro (id_traducao_erro, trecho, mensagem) VALUES (3, 'NOT NULL constraint failed', 'Existe um campo obrigatório não informado.');
INSERT INTO orvex.traducao_erro (id_traducao_erro, trecho, mensagem) VALUES (4, 'violates not-null constraint', 'Existe um campo obrigatório não informado.');
INSERT INTO orvex.traducao_erro (id_traducao_erro, trecho, mensagem) VALUES (5, 'database is locked', 'O banco de dados está ocupado por outra estação. Tente novamente.');
INSERT INTO orvex.traducao_erro (id_traducao_erro, trecho, mensagem) VALUES (6, 'no such table', 'Objeto do banco de dados não encontrado. Entre em contato com o suporte técnico.');

-- Warehouse of finished goods.
INSERT INTO orvex_mat.almoxarifado (codigo_almoxarifado, codigo_empresa, descricao) VALUES (10, 1, 'Câmara de produto acabado');

-- Materials parameters of company 1.
INSERT INTO orvex_mat.parametro_materiais (codigo_empresa, dias_futuros_estoque) VALUES (1, 30);

-- Movement types: production, reprocessing, reclassification, offal, deboning.
INSERT INTO orvex_mat.tipo_movimentacao (codigo_tipo_movimentacao, descricao, codigo_especie) VALUES (1, 'Produção', 'PRD');
INSERT INTO orvex_mat.tipo_movimentacao (codigo_tipo_movimentacao, descricao, codigo_especie) VALUES (2, 'Reprocessamento', 'REP');
INSERT INTO orvex_mat.tipo_movimentacao (codigo_tipo_movimentacao, descricao, codigo_especie) VALUES (3, 'Reclassificação', 'RCL');
INSERT INTO orvex_mat.tipo_movimentacao (codigo_tipo_movimentacao, descricao, codigo_especie) VALUES (4, 'Miúdos', 'MIU');
INSERT INTO orvex_mat.tipo_movimentacao (codigo_tipo_movimentacao, descricao, codigo_especie) VALUES (5, 'Desossa', 'DES');

-- Company production parameters: the production day starts at 05:00; no production control.
INSERT INTO orvex_pcp.parametros (codigo_empresa, producao, reprocessamento, reclassificacao, miudos, desossa, tipo_mov_industrializado, hora_inicio_dia, atualiza_tara_embalagem, informar_layout_reprocesso, impressao_automatica_producao, impressao_automatica_miudos, impressao_automatica_tendal, sql_carne_com_osso, utiliza_estocagem_producao, utiliza_estocagem_miudos, tara_carretilha, tara_gancheira, desmontar_pallet_ler_etq_exp, imprime_lote_abate_testeira, utiliza_controle_paradas, utiliza_controle_producao, id_motivo_estorno, id_tabela_pcp) VALUES (1, 1, 2, 3, 4, 5, NULL, '2000-01-01 05:00:00', 0, 0, 1, 0, 0, NULL, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL);

-- Box numbers of company 1: eight digits, without factory code.
INSERT INTO orvex_pcp.parametro_numero_etiqueta (codigo_empresa, formato_numero_caixa, imprime_empresa) VALUES (1, '00000000', 0);

-- A lot parameter of company 1.
INSERT INTO orvex_pcp.parametro_lote (id_parametro_lote, codigo_empresa, numero_lote, operacao, descricao) VALUES (1, 1, 1, 'PR', 'Lote de produção');

-- Livestock parameters of company 1.
INSERT INTO orvex_pec.parametros (codigo_empresa, habilitado_ue) VALUES (1, 0);

-- Slaughter destinations: domestic market (no lot separation) and EU export (lot separation by 500 kg).
INSERT INTO orvex_pec.destino_abate (id_destino_abate, sigla, descricao, mercado_interno, tipo_destino, modelo_rastreabilidade, utiliza_controle_peca, data_producao_data_abate, exige_etiqueta_interna, utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote, tempo_parada_lote, controle_lote_por_op, programado_op, utiliza_coleta_lote, coleta_primeira_caixa_lote, coleta_ultima_caixa_lote, coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote) VALUES (1, 'MI', 'Mercado interno', 1, 'D', 'N', 0, 0, 0, 0, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO orvex_pec.destino_abate (id_destino_abate, sigla, descricao, mercado_interno, tipo_destino, modelo_rastreabilidade, utiliza_controle_peca, data_producao_data_abate, exige_etiqueta_interna, utiliza_separacao_lote, qtde_maxima_kg_lote, formatacao_lote, tempo_parada_lote, controle_lote_por_op, programado_op, utiliza_coleta_lote, coleta_primeira_caixa_lote, coleta_ultima_caixa_lote, coleta_aleatoria_caixa_lote, qtde_caixa_coleta_lote) VALUES (2, 'UE', 'Exportação União Europeia', 0, 'E', 'S', 0, 0, 0, 1, 500, 'DDMMYY-PPPPPP-SSS', 0.125, 0, 0, 0, 0, 0, 0, 0);

-- Sales order of the EU destination, tied to the items of lines 1 and 3.
INSERT INTO orvex_ven.ordem_venda (id_ordem_venda, codigo_empresa, codigo_cliente, id_destino_abate, data_emissao, descricao) VALUES (9001, 1, 1, 2, trunc(sysdate), 'Pedido exportação UE');

-- Product line of the boxed cuts (origin P: production from deboning).
INSERT INTO orvex_ven.linha (sequencial_linha, descricao, origem) VALUES (1, 'Bovinos - cortes desossados', 'P');

-- Boxes: 20 kg box weighing 0.8 kg, 10 kg box weighing 0.5 kg.
INSERT INTO orvex_ven.embalagem (id_embalagem, descricao, peso, utiliza_embalagem_plastica, peso_embalagem_plastica) VALUES (1, 'Caixa de papelão 20 kg', 0.8, 0, 0);
INSERT INTO orvex_ven.embalagem (id_embalagem, descricao, peso, utiliza_embalagem_plastica, peso_embalagem_plastica) VALUES (2, 'Caixa de papelão 10 kg', 0.5, 0, 0);

-- Family and group of the boxed cuts.
INSERT INTO orvex_pcp.familia (id_familia, descricao) VALUES (1, 'Bovinos');
INSERT INTO orvex_pcp.grupo (id_grupo, id_familia, descricao) VALUES (1, 1, 'Cortes desossados');

-- Materials of the products: default label layout 1, warehouse 10.
INSERT INTO orvex_mat.material (codigo_material, descricao, id_layout_exp, codigo_almoxarifado) VALUES (1001, 'Contra filé bovino resfriado', 1, 10);
INSERT INTO orvex_mat.material (codigo_material, descricao, id_layout_exp, codigo_almoxarifado) VALUES (1002, 'Picanha bovina resfriada', 1, 10);
INSERT INTO orvex_mat.material (codigo_material, descricao, id_layout_exp, codigo_almoxarifado) VALUES (1003, 'Carne moída bovina congelada', 1, 10);

-- Products: two cuts weighed as they come (inner bags of 50 g and 40 g), one 10 kg standard-weight box (9.5 to 10.3 kg accepted).
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_barra, sequencial_linha, codigo_material, id_grupo, id_embalagem, codigo_almoxarifado, codigo_unidade_medida, permite_peso_padrao, tipo_peso_padrao, valida_producao_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, especie_volume, peso_liquido, peso_bruto, tara_producao, tipo_classificacao, utiliza_gancheira, tara_gancheira, tara_carretilha, dias_validade, calcula_validade_sobre, exige_etiqueta_interna, ativo) VALUES (101, '1001', 'Contra filé bovino resfriado', '7890000010016', 1, 1001, 1, 1, 10, 'KG', 0, NULL, 0, 0, 0, 4, 0.05, 0, 'CAIXA', 20, 21, 0, 'DES', 0, 0, 0, 60, 'E', 0, 1);
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_barra, sequencial_linha, codigo_material, id_grupo, id_embalagem, codigo_almoxarifado, codigo_unidade_medida, permite_peso_padrao, tipo_peso_padrao, valida_producao_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, especie_volume, peso_liquido, peso_bruto, tara_producao, tipo_classificacao, utiliza_gancheira, tara_gancheira, tara_carretilha, dias_validade, calcula_validade_sobre, exige_etiqueta_interna, ativo) VALUES (102, '1002', 'Picanha bovina resfriada', '7890000010023', 1, 1002, 1, 1, 10, 'KG', 0, NULL, 0, 0, 0, 6, 0.04, 0, 'CAIXA', 15, 16, 0, 'DES', 0, 0, 0, 60, 'E', 0, 1);
INSERT INTO orvex_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_barra, sequencial_linha, codigo_material, id_grupo, id_embalagem, codigo_almoxarifado, codigo_unidade_medida, permite_peso_padrao, tipo_peso_padrao, valida_producao_peso_padrao, variacao_peso_padrao_minimo, variacao_peso_padrao_maximo, quantidade_embalagem, embalagem_individual, embalagem_coletiva, especie_volume, peso_liquido, peso_bruto, tara_producao, tipo_classificacao, utiliza_gancheira, tara_gancheira, tara_carretilha, dias_validade, calcula_validade_sobre, exige_etiqueta_interna, ativo) VALUES (103, '1003', 'Carne moída bovina congelada 10 kg', '7890000010030', 1, 1003, 1, 2, 10, 'KG', 1, 'V', 1, 0.5, 0.3, 1, 0, 0, 'CAIXA', 10, 10.5, 0, 'DES', 0, 0, 0, 365, 'E', 0, 1);

-- Product descriptions in the label language 14.
INSERT INTO orvex_ven.produto_pcp (sequencial_produto, id_idioma, descricao) VALUES (101, 14, 'Contra filé bovino resfriado');
INSERT INTO orvex_ven.produto_pcp (sequencial_produto, id_idioma, descricao) VALUES (102, 14, 'Picanha bovina resfriada');
INSERT INTO orvex_ven.produto_pcp (sequencial_produto, id_idioma, descricao) VALUES (103, 14, 'Carne moída bovina congelada 10 kg');

-- Layout 1: ZPL box label (203 dpi) filled from the label job's parameters.
INSERT INTO orvex_ven.layout_exp (id_layout_exp, descricao, prefixo, extensao, tipo, id_idioma, ativo, novo_layout, sql, layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi) VALUES (1, 'Etiqueta de caixa ZPL', 'CX', 'zpl', 'ZPL', 14, 1, 1,
'SELECT p.codigo_produto CODIGO_PRODUTO,
       p.descricao DESCRICAO,
       :NUMERO_CAIXA NUMERO_CAIXA,
       replace(to_char(:PESO_LIQUIDO, ''FM99990D000''), ''.'', '','') PESO_LIQUIDO,
       replace(to_char(nvl(:TARA_CAIXA, 0) + nvl(:TARA_EMBALAGEM, 0), ''FM99990D000''), ''.'', '','') TARA,
       to_char(:DATA_PRODUCAO, ''DD/MM/YYYY'') DATA_PRODUCAO,
       to_char(:DATA_VALIDADE, ''DD/MM/YYYY'') DATA_VALIDADE,
       e.sif SIF,
       lpad(p.codigo_produto, 9, ''0'') || lpad(cast(cast(round(:PESO_LIQUIDO * 1000, 0) as integer) as varchar(6)), 6, ''0'') || :NUMERO_CAIXA CODIGO_BARRAS
  FROM orvex_ven.produto p
  LEFT JOIN orvex_fis.empresa e ON e.codigo_empresa = :CODIGO_EMPRESA
 WHERE p.codigo_produto = :CODIGO_PRODUTO',
'^XA
^CI28
^PW812
^LL609
^FO30,25^A0N,34,34^FB750,2,0,L^FD<<CODIGO_PRODUTO>> - <<DESCRICAO>>^FS
^FO30,110^A0N,28,28^FDPeso líquido: <<PESO_LIQUIDO>> kg^FS
^FO430,110^A0N,28,28^FDTara: <<TARA>> kg^FS
^FO30,150^A0N,28,28^FDProdução: <<DATA_PRODUCAO>>^FS
^FO430,150^A0N,28,28^FDValidade: <<DATA_VALIDADE>>^FS
^FO30,190^A0N,28,28^FDCaixa: <<NUMERO_CAIXA>>^FS
^FO430,190^A0N,28,28^FDSIF <<SIF>>^FS
^FO60,250^BY3^BCN,140,Y,N,N^FD<<CODIGO_BARRAS>>^FS
^XZ', NULL, NULL);

-- Layout 2: classic box label, printed for the orders of line 2; its records write the same ZPL
-- commands line by line.
INSERT INTO orvex_ven.layout_exp (id_layout_exp, descricao, prefixo, extensao, tipo, id_idioma, ativo, novo_layout, sql, layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi) VALUES (2, 'Etiqueta de caixa clássica', 'CX', 'txt', 'TXT', 14, 1, 0,
'SELECT p.codigo_produto CODIGO_PRODUTO,
       p.descricao DESCRICAO,
       :NUMERO_CAIXA NUMERO_CAIXA,
       round(:PESO_LIQUIDO, 3) PESO_LIQUIDO,
       to_char(:DATA_PRODUCAO, ''DD/MM/YYYY'') DATA_PRODUCAO,
       to_char(:DATA_VALIDADE, ''DD/MM/YYYY'') DATA_VALIDADE
  FROM orvex_ven.produto p
 WHERE p.codigo_produto = :CODIGO_PRODUTO', NULL, NULL, NULL);

-- Records of layout 2, one output line each.
INSERT INTO orvex_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) VALUES (21, 2, 1, 0);
INSERT INTO orvex_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) VALUES (22, 2, 2, 0);
INSERT INTO orvex_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) VALUES (23, 2, 3, 0);
INSERT INTO orvex_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) VALUES (24, 2, 4, 0);
INSERT INTO orvex_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) VALUES (25, 2, 5, 0);
INSERT INTO orvex_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) VALUES (26, 2, 6, 0);
INSERT INTO orvex_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) VALUES (27, 2, 7, 1);
INSERT INTO orvex_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, ordem, fixo) VALUES (28, 2, 8, 0);

-- Fields of layout 2: constants (tipo C) and columns of its query (tipo V); plain ASCII because the spool file is 8-bit.
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (211, 21, 1, 'C', NULL, NULL, '^XA^PW812^LL609', 'inicio', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (221, 22, 1, 'C', NULL, NULL, '^FO30,25^A0N,34,34^FD', 'produto_ini', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (222, 22, 2, 'V', NULL, NULL, 'CODIGO_PRODUTO', 'codigo', 1);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (223, 22, 3, 'C', NULL, NULL, ' - ', 'separador', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (224, 22, 4, 'V', NULL, NULL, 'DESCRICAO', 'descricao', 1);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (225, 22, 5, 'C', NULL, NULL, '^FS', 'produto_fim', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (231, 23, 1, 'C', NULL, NULL, '^FO30,110^A0N,28,28^FDPeso liquido: ', 'peso_ini', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (232, 23, 2, 'V', '99990D000', 10, 'PESO_LIQUIDO', 'peso', 1);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (233, 23, 3, 'C', NULL, NULL, ' kg^FS', 'peso_fim', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (241, 24, 1, 'C', NULL, NULL, '^FO30,150^A0N,28,28^FDProducao: ', 'producao_ini', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (242, 24, 2, 'V', NULL, NULL, 'DATA_PRODUCAO', 'producao', 1);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (243, 24, 3, 'C', NULL, NULL, '^FS', 'producao_fim', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (251, 25, 1, 'C', NULL, NULL, '^FO430,150^A0N,28,28^FDValidade: ', 'validade_ini', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (252, 25, 2, 'V', NULL, NULL, 'DATA_VALIDADE', 'validade', 1);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (253, 25, 3, 'C', NULL, NULL, '^FS', 'validade_fim', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (261, 26, 1, 'C', NULL, NULL, '^FO30,190^A0N,28,28^FDCaixa: ', 'caixa_ini', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (262, 26, 2, 'V', NULL, NULL, 'NUMERO_CAIXA', 'caixa', 1);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (263, 26, 3, 'C', NULL, NULL, '^FS', 'caixa_fim', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (271, 27, 1, 'C', NULL, 30, '^FO60,250^BY3^BCN,140,Y,N,N^FD', 'codbar_ini', 1);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (272, 27, 2, 'V', NULL, 8, 'NUMERO_CAIXA', 'codbar', 0);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (273, 27, 3, 'C', NULL, 3, '^FS', 'codbar_fim', 1);
INSERT INTO orvex_ven.layout_exp_campo (id_layout_exp_campo, id_layout_exp_registro, ordem, tipo, formato, tamanho, conteudo, nome, elimina_espaco_vazio) VALUES (281, 28, 1, 'C', NULL, NULL, '^XZ', 'fim', 0);

-- Layout 3: ZPL error pre-label; the job's box number is the id of the log row of the rejected box.
INSERT INTO orvex_ven.layout_exp (id_layout_exp, descricao, prefixo, extensao, tipo, id_idioma, ativo, novo_layout, sql, layout_etiqueta, layout_etiqueta_300dpi, layout_etiqueta_600dpi) VALUES (3, 'Pré-etiqueta de erro ZPL', 'ER', 'zpl', 'ZPL', 14, 1, 1,
'SELECT pa.id_producao_automatica ID_LOG,
       pa.id_pre_etiqueta PRE_ETIQUETA,
       pa.mensagem_erro MENSAGEM,
       lp.descricao LINHA,
       to_char(pa.data_criacao, ''DD/MM/YYYY'') DATA,
       to_char(pa.data_criacao, ''HH24'') || ''h'' || to_char(pa.data_criacao, ''MI'') HORA
  FROM orvex_pcp.producao_automatica pa
  LEFT JOIN orvex_pcp.linha_producao lp ON lp.id_linha_producao = pa.id_linha_producao
 WHERE pa.id_producao_automatica = cast(:NUMERO_CAIXA as integer)',
'^XA
^CI28
^PW812
^LL609
^FO30,25^A0N,40,40^FDCAIXA REJEITADA^FS
^FO30,80^A0N,28,28^FDRegistro: <<ID_LOG>>^FS
^FO430,80^A0N,28,28^FDPré-etiqueta: <<PRE_ETIQUETA>>^FS
^FO30,120^A0N,28,28^FD<<LINHA>>^FS
^FO30,160^A0N,28,28^FD<<DATA>> <<HORA>>^FS
^FO30,210^A0N,26,26^FB750,5,0,L^FD<<MENSAGEM>>^FS
^FO60,380^BY3^BCN,120,Y,N,N^FD<<ID_LOG>>^FS
^XZ', NULL, NULL);

-- Production lines: one active automated line per conveyor channel, all printing error pre-labels.
INSERT INTO orvex_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao, tipo_processo, codigo_fabrica, utiliza_esteira_automatizada, fornecedor_esteira_automat, host_automatizacao, port_automatizacao, timeout_pesagem, imprime_etiqueta_erro, id_layout_pre_etq_erro, id_layout_pre_etq_produto, id_layout_pre_etq_quantidade, id_layout_etq_entrada_desossa, desativar_controle_pc_produz, permite_selecionar_op, lote_abate_etiqueta_op_destino, informar_qtde_pecas, possui_etapas_producao, localiza_op_said_prod_codbarra, identifica_produto_produzir, permite_alt_dt_impres_sd_prd) VALUES (1, 1, 'Linha 01 - Leitor serial e balança', 1, 10, 'D', '1', 1, 'Serial', NULL, NULL, 7000, 1, 3, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO orvex_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao, tipo_processo, codigo_fabrica, utiliza_esteira_automatizada, fornecedor_esteira_automat, host_automatizacao, port_automatizacao, timeout_pesagem, imprime_etiqueta_erro, id_layout_pre_etq_erro, id_layout_pre_etq_produto, id_layout_pre_etq_quantidade, id_layout_etq_entrada_desossa, desativar_controle_pc_produz, permite_selecionar_op, lote_abate_etiqueta_op_destino, informar_qtde_pecas, possui_etapas_producao, localiza_op_said_prod_codbarra, identifica_produto_produzir, permite_alt_dt_impres_sd_prd) VALUES (2, 1, 'Linha 02 - Esteira Aplipack', 1, 10, 'D', '2', 1, 'Aplipack', '127.0.0.1', 9101, 7000, 1, 3, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO orvex_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao, tipo_processo, codigo_fabrica, utiliza_esteira_automatizada, fornecedor_esteira_automat, host_automatizacao, port_automatizacao, timeout_pesagem, imprime_etiqueta_erro, id_layout_pre_etq_erro, id_layout_pre_etq_produto, id_layout_pre_etq_quantidade, id_layout_etq_entrada_desossa, desativar_controle_pc_produz, permite_selecionar_op, lote_abate_etiqueta_op_destino, informar_qtde_pecas, possui_etapas_producao, localiza_op_said_prod_codbarra, identifica_produto_produzir, permite_alt_dt_impres_sd_prd) VALUES (3, 1, 'Linha 03 - Esteira Torfresma', 1, 10, 'D', '3', 1, 'Torfresma', NULL, 9102, 7000, 1, 3, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO orvex_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao, tipo_processo, codigo_fabrica, utiliza_esteira_automatizada, fornecedor_esteira_automat, host_automatizacao, port_automatizacao, timeout_pesagem, imprime_etiqueta_erro, id_layout_pre_etq_erro, id_layout_pre_etq_produto, id_layout_pre_etq_quantidade, id_layout_etq_entrada_desossa, desativar_controle_pc_produz, permite_selecionar_op, lote_abate_etiqueta_op_destino, informar_qtde_pecas, possui_etapas_producao, localiza_op_said_prod_codbarra, identifica_produto_produzir, permite_alt_dt_impres_sd_prd) VALUES (4, 1, 'Linha 04 - Esteira Asuan', 1, 10, 'D', '4', 1, 'Asuan', NULL, NULL, 7000, 1, 3, NULL, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0);

-- The session user runs all four lines.
INSERT INTO orvex_pcp.usuario_linha_producao (usuario, id_linha_producao) VALUES (:USUARIO, 1);
INSERT INTO orvex_pcp.usuario_linha_producao (usuario, id_linha_producao) VALUES (:USUARIO, 2);
INSERT INTO orvex_pcp.usuario_linha_producao (usuario, id_linha_producao) VALUES (:USUARIO, 3);
INSERT INTO orvex_pcp.usuario_linha_producao (usuario, id_linha_producao) VALUES (:USUARIO, 4);

-- Process of line 3 (manual output weighing, grouped as packing); its order items carry process 1.
INSERT INTO orvex_pcp.processo (id_processo, codigo_empresa, descricao, ativo) VALUES (1, 1, 'Embalagem final', 1);
INSERT INTO orvex_pcp.linha_producao_processo (id_linha_producao_processo, id_linha_producao, id_processo, sequencia, pesagem_entrada, pesagem_saida, agrupar, imprimir_etiqueta, codigo_almoxarifado) VALUES (1, 3, 1, 1, 'A', 'M', 'EMB', 1, 10);

-- Production orders programmed for today, one per line; lines 1 and 3 produce for the EU destination.
INSERT INTO orvex_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, data_programacao, situacao, prioridade, origem, operacao, id_ordem_venda, id_familia, lote_abate_etiqueta) VALUES (501, 1, 1, 'OP linha 01 - cortes UE', trunc(sysdate), 'A', 1, 'P', 'P', NULL, 1, 0);
INSERT INTO orvex_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, data_programacao, situacao, prioridade, origem, operacao, id_ordem_venda, id_familia, lote_abate_etiqueta) VALUES (502, 1, 2, 'OP linha 02 - mercado interno', trunc(sysdate), 'A', 1, 'P', 'P', NULL, 1, 0);
INSERT INTO orvex_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, data_programacao, situacao, prioridade, origem, operacao, id_ordem_venda, id_familia, lote_abate_etiqueta) VALUES (503, 1, 3, 'OP linha 03 - cortes UE', trunc(sysdate), 'A', 1, 'P', 'P', NULL, 1, 0);
INSERT INTO orvex_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, data_programacao, situacao, prioridade, origem, operacao, id_ordem_venda, id_familia, lote_abate_etiqueta) VALUES (504, 1, 4, 'OP linha 04 - mercado interno', trunc(sysdate), 'A', 1, 'P', 'P', NULL, 1, 0);

-- Order items: every order has an open item of each product (5000 kg, 1 to 20 pieces per box), printed with the ZPL box label (layout 1), those of line 2 with the classic one (layout 2).
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5011, 501, 101, 'A', 1, NULL, 9001, 5000, 0, 0, 'P', 1, 20, 15, 25, 0, NULL, 1, 1);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5012, 501, 102, 'A', 2, NULL, 9001, 5000, 0, 0, 'P', 1, 20, 10, 20, 0, NULL, 1, 1);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5013, 501, 103, 'A', 3, NULL, 9001, 5000, 0, 0, 'P', 1, 20, 8, 12, 0, NULL, 1, 1);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5021, 502, 101, 'A', 1, NULL, NULL, 5000, 0, 0, 'P', 1, 20, 15, 25, 0, NULL, 2, 1);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5022, 502, 102, 'A', 2, NULL, NULL, 5000, 0, 0, 'P', 1, 20, 10, 20, 0, NULL, 2, 1);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5023, 502, 103, 'A', 3, NULL, NULL, 5000, 0, 0, 'P', 1, 20, 8, 12, 0, NULL, 2, 1);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5031, 503, 101, 'A', 1, 1, 9001, 5000, 0, 0, 'P', 1, 20, 15, 25, 0, NULL, 1, 1);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5032, 503, 102, 'A', 2, 1, 9001, 5000, 0, 0, 'P', 1, 20, 10, 20, 0, NULL, 1, 1);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5033, 503, 103, 'A', 3, 1, 9001, 5000, 0, 0, 'P', 1, 20, 8, 12, 0, NULL, 1, 1);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5041, 504, 101, 'A', 1, NULL, NULL, 5000, 0, 0, 'P', 1, 20, 15, 25, 0, NULL, 1, 1);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5042, 504, 102, 'A', 2, NULL, NULL, 5000, 0, 0, 'P', 1, 20, 10, 20, 0, NULL, 1, 1);
INSERT INTO orvex_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade_producao, id_processo, id_ordem_venda, quantidade_produzir, quantidade_produzida, tolerancia, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, percentual_variacao_embalagem, id_idioma, id_layout_exp, imprime_validade) VALUES (5043, 504, 103, 'A', 3, NULL, NULL, 5000, 0, 0, 'P', 1, 20, 8, 12, 0, NULL, 1, 1);

-- Unused pre-labels 1000000001..1000000050: blocks of ten (twenty for line 1) per line, products 101, 102, 103 in turn.
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000001, 'P000001', 1, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000002, 'P000002', 1, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000003, 'P000003', 1, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000004, 'P000004', 1, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000005, 'P000005', 1, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000006, 'P000006', 1, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000007, 'P000007', 1, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000008, 'P000008', 1, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000009, 'P000009', 1, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000010, 'P000010', 1, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000011, 'P000011', 1, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000012, 'P000012', 1, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000013, 'P000013', 1, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000014, 'P000014', 1, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000015, 'P000015', 1, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000016, 'P000016', 1, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000017, 'P000017', 1, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000018, 'P000018', 1, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000019, 'P000019', 1, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000020, 'P000020', 1, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000021, 'P000021', 2, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000022, 'P000022', 2, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000023, 'P000023', 2, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000024, 'P000024', 2, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000025, 'P000025', 2, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000026, 'P000026', 2, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000027, 'P000027', 2, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000028, 'P000028', 2, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000029, 'P000029', 2, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000030, 'P000030', 2, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000031, 'P000031', 3, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000032, 'P000032', 3, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000033, 'P000033', 3, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000034, 'P000034', 3, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000035, 'P000035', 3, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000036, 'P000036', 3, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000037, 'P000037', 3, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000038, 'P000038', 3, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000039, 'P000039', 3, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000040, 'P000040', 3, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000041, 'P000041', 4, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000042, 'P000042', 4, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000043, 'P000043', 4, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000044, 'P000044', 4, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000045, 'P000045', 4, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000046, 'P000046', 4, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000047, 'P000047', 4, 102, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000048, 'P000048', 4, 103, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000049, 'P000049', 4, 101, 'N', 0, 0);
INSERT INTO orvex_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, amostra_automatica, ultima_etiqueta_lote) VALUES (1000000050, 'P000050', 4, 102, 'N', 0, 0);

-- Scale model: frame STX ... ETX; stability character E at position 1, weight in grams at positions 2-7.
INSERT INTO orvex_pcp.balanca (id_balanca, nome_modelo_balanca, rotina, caracter_inicio, caracter_fim, posicao_carater_estabilizacao, caracter_peso, posicao_inicio_peso, tamanho_peso, casas_decimais_peso, utiliza_estabilizacao_balanca, quantidade_verificacao_peso, protocolo_captura_peso, forma_envio_peso, posicao_inicio_seq_pesagem, tamanho_seq_pesagem) VALUES (1, 'Indicador serial (demonstração)', 'G', 2, 3, 1, 'E', 2, 6, 3, 1, 3, 0, 0, 0, 0);

-- Peripherals of this computer for company 1: reader and scale on the simulators' serial links, printer port 1 a file, PLC tags of the Asuan line (the PLC simulator at opc.tcp://127.0.0.1:9104).
INSERT INTO orvex_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, balanca, porta, bits_segundos, bits_dados, bits_parada, paridade, controle_fluxo, armazena_buffer, caracter_estab, caracter_zerada, casas_decimais_arredonda_peso, inicio_string, fim_string, intervalo_peso, mascara_string_peso, numero_decimais, posicoes_estab, posicoes_peso, quantidade_verificacao_peso, sleep, tamanho_string, utiliza_estabilizacao_balanca, utiliza_estabilizacao_balancao, variacao_verificacao_peso, porta_leitor, tipo_leitor, string_inicio_leitor, string_fim_leitor, bits_segundos_leitor, bits_dados_leitor, bits_parada_leitor, paridade_leitor, controle_fluxo_leitor, enviar_feedback_leitor_serial, ativa_leitor_2, utiliza_leitor_ph, equip_clas_utiliza, equip_clas_confirmacao_auto, usa_spool_impressao_etiqueta, terminal_sem_porta_serial, utiliza_rfid, trocar_prod_balanca_zerada, terminal_dif, porta_impressora_1, porta_impressora_2, resolucao_impressora_zebra, plc_comunicacao, plc_tag_server, plc_tag_identificador, plc_tag_read_item1, plc_tag_write_item1) VALUES (1, 1, :NOME_ESTACAO, 'Indicador serial (demonstração)', :DEMO_DIR || '/scale-port', 9600, 8, 1, 'Nenhum', 'Nenhum', 0, 'E', '0', 3, 2, 3, 0, NULL, 3, 1, 2, 3, 10, 6, 1, 1, 0, :DEMO_DIR || '/reader-port', 'S', NULL, char(13), 9600, 8, 1, 'Nenhum', 'Nenhum', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, :DEMO_DIR || '/printer-port.zpl', NULL, '1', 'OPC', 'opc.tcp://127.0.0.1:9104', 'Esteira.Identificador', 'Esteira.Dados', 'Esteira.Pronto');

-- The station's default scale item: serial, on the scale port above, no automatic port detection.
INSERT INTO orvex_pcp.parametro_balanca_item (id_parametro_balanca_item, id_parametro_balanca, id_balanca, descricao_balanca, padrao, comunicacao, porta, ip, ip_porta, detectar_porta_serial, tamanho_buffer, comando_leitura_balanca, protocolo_captura_peso, forma_envio_peso) VALUES (1, 1, 1, 'Balança da esteira', 1, 'S', :DEMO_DIR || '/scale-port', NULL, NULL, 0, 0, 0, 0, 0);

-- Sequences start above the ids used here.
ALTER SEQUENCE orvex_pcp.sq_producao_automatica RESTART WITH 1;
ALTER SEQUENCE orvex_pcp.sq_lote_entrada RESTART WITH 1;
ALTER SEQUENCE orvex_pcp.sq_numero_caixa RESTART WITH 1;
ALTER SEQUENCE orvex_pcp.sq_lote_separacao RESTART WITH 1;
ALTER SEQUENCE orvex_pcp.sq_lote_entrada_lote_abate RESTART WITH 1;
ALTER SEQUENCE orvex_pcp.sq_conta_corrente_lote RESTART WITH 1;
